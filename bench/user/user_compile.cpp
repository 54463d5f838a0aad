// The whole-process compile as a script or the user runs it: `tessara-cli compile` of the
// large configuration (10,000 variables, 10 known certificates) against a QtCore program
// that only parses the same three files with pugixml, and `tessara-cli --version` for the
// cost of starting the program at all. Each round runs every program once, in an order
// that rotates from round to round; the figures are the medians over the rounds.
// With --instructions each program also runs once under callgrind, which counts the
// instructions it executes whatever the load of the machine.
//
//   bench_user_compile [--rounds N] [--cli PATH] [--parse PATH] [--also LABEL=PATH]...
//                      [--instructions] [--config DIR]
// --config writes the configuration into DIR and keeps it there (for profiling the
// compile by hand); with --rounds 0 nothing else is done.
#include "process_runs.h"

#include "configurations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Process_Runs;

namespace {

struct TProgram {
    std::string Label;
    std::vector<std::string> Argv;
    std::vector<double> Wall_Ms;
    std::vector<double> Cpu_Ms;
    unsigned long long Instructions = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const TOptions options(argc, argv);
    const int rounds = std::max(0, std::atoi(options.Get("--rounds", "15").c_str()));

    QTemporaryDir dir;
    const QString config = options.Has("--config") ? QString::fromStdString(options.Get("--config", ""))
                                                   : dir.filePath(QStringLiteral("Large"));
    const TConfig_Paths paths = Bench_Configurations::Write_Large_Configuration(config);
    const std::string out = dir.filePath(QStringLiteral("out")).toStdString();
    std::printf(
        "configuration: ParGen.xml %lld B, IEC61850_Variables.xml %lld B, TLS_Known_Cert.xml %lld B\n",
        QFileInfo(paths.Par_Gen).size(), QFileInfo(paths.IEC61850_Variables).size(),
        QFileInfo(paths.TLS_Known_Cert).size());
    if (rounds == 0)
        return 0;

    const std::string cli = options.Get("--cli", TESSARA_CLI_PROGRAM);
    std::vector<TProgram> programs;
    programs.push_back({"parse-only",
                        {options.Get("--parse", TESSARA_PARSE_ONLY), paths.Par_Gen.toStdString(),
                         paths.IEC61850_Variables.toStdString(), paths.TLS_Known_Cert.toStdString()},
                        {},
                        {},
                        0});
    programs.push_back({"compile", {cli, "compile", config.toStdString(), "--out", out}, {}, {}, 0});
    // The same with the banks written to memory (tmpfs): the compile without the wait
    // for the disk, which on a busy machine varies more than everything else.
    const QString memory_out = QStringLiteral("/dev/shm/bench_user_compile_%1").arg(getpid());
    const bool tmpfs = QFileInfo(QStringLiteral("/dev/shm")).isDir();
    // Removed however the run ends, after the counted runs as well.
    struct TRemove_At_End {
        QString Path;
        ~TRemove_At_End() { QDir(Path).removeRecursively(); }
    } const remove_memory_out{memory_out};
    if (tmpfs)
        programs.push_back({"compile-shm",
                            {cli, "compile", config.toStdString(), "--out", memory_out.toStdString()},
                            {},
                            {},
                            0});
    programs.push_back({"--version", {cli, "--version"}, {}, {}, 0});
    for (const std::string& also : options.All("--also")) {
        const std::size_t equal = also.find('=');
        if (equal == std::string::npos) {
            std::fprintf(stderr, "bench_user_compile: --also LABEL=PATH\n");
            return 2;
        }
        programs.push_back({also.substr(0, equal),
                            {also.substr(equal + 1), "compile", config.toStdString(), "--out", out},
                            {},
                            {},
                            0});
    }

    std::printf("load average %s (%ld processors) before\n", Load_Average().c_str(), Online_Cpus());
    for (const TProgram& program : programs) {
        if (!Run_To_End(program.Argv).Ok()) {
            std::fprintf(stderr, "bench_user_compile: %s failed\n", program.Label.c_str());
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            TProgram& program = programs[(k + std::size_t(round)) % programs.size()];
            const TFinished finished = Run_To_End(program.Argv);
            program.Wall_Ms.push_back(finished.Wall_Ms);
            program.Cpu_Ms.push_back(finished.Cpu_Ms);
        }
    }
    std::printf("load average %s after\n", Load_Average().c_str());
    if (options.Has("--instructions")) {
        for (TProgram& program : programs)
            program.Instructions = Instructions(program.Argv);
    }

    const TProgram& parse = programs[0];
    std::printf("\nwhole process, median of %d rounds:\n", rounds);
    for (const TProgram& program : programs) {
        std::printf("  %-11s wall %6.2f ms  cpu %6.2f ms", program.Label.c_str(), Median(program.Wall_Ms),
                    Median(program.Cpu_Ms));
        if (&program != &parse) {
            std::vector<double> ratios;
            for (std::size_t i = 0; i < program.Wall_Ms.size(); ++i)
                ratios.push_back(program.Wall_Ms[i] / parse.Wall_Ms[i]);
            std::printf("   wall %.2fx parse-only (round ratios %.2fx), cpu %.2fx",
                        Median(program.Wall_Ms) / Median(parse.Wall_Ms), Median(ratios),
                        Median(program.Cpu_Ms) / Median(parse.Cpu_Ms));
        }
        std::printf("\n");
    }
    if (options.Has("--instructions")) {
        std::printf("\ninstructions (callgrind, one run each):\n");
        for (const TProgram& program : programs) {
            std::printf("  %-11s %12llu", program.Label.c_str(), program.Instructions);
            if (&program != &parse && parse.Instructions)
                std::printf("   %.2fx parse-only", double(program.Instructions) / double(parse.Instructions));
            std::printf("\n");
        }
    }
    return 0;
}
