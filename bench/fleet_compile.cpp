// `tessara-cli fleet compile` of many units in one process against a shell loop that runs
// `tessara-cli compile` once per unit, as a script would do without the fleet. The units
// are made by `tessara-cli fleet create` from the tests' full configuration (4 variables,
// 3 known certificates), each with its own address. Each round runs both once, the order
// alternating from round to round; the figures are the medians over the rounds. Then the
// peak memory of fleet compile (the child's ru_maxrss) for several numbers of units, which
// should not grow with their number.
//
//   bench_fleet_compile [--rounds N] [--units N] [--memory N,N,...] [--cli PATH] [--in DIR]
// --units: the units of the timed runs (default 200); --memory: the numbers of units whose
// peak memory is measured (default 50,100,200); --in: the folder in which the units are made
// (default the system's temporary folder; /dev/shm leaves out the wait for the disk).
#include "user/process_runs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

using namespace Process_Runs;

namespace {

// A device list of count units and the PROJECTS folder made from it; false on failure.
bool Make_Units(const std::string& cli, const QString& root, int count, QString& list, QString& projects)
{
    const QString template_dir = QStringLiteral(TESSARA_SOURCE_DIR "/tests/data/compiler/full");
    projects = root + QStringLiteral("/PROJECTS_%1").arg(count);
    list = root + QStringLiteral("/units_%1.csv").arg(count);
    if (QFileInfo::exists(list) && QDir(projects).exists())
        return true;
    QDir().mkpath(projects);
    QByteArray csv = "Configuration,Ethernet_IP\n";
    for (int i = 1; i <= count; ++i)
        csv += QStringLiteral("Unit%1,10.%2.%3.1\n")
                   .arg(i, 3, 10, QChar(u'0'))
                   .arg(i / 250)
                   .arg(i % 250)
                   .toUtf8();
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
        return false;
    file.close();
    // The fixture's expected.json is no file of a configuration: the template gets only the three.
    const QString clean_template = root + QStringLiteral("/template");
    if (!QDir(clean_template).exists()) {
        QDir().mkpath(clean_template);
        for (const char* name : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
            QFile::copy(template_dir + u'/' + QLatin1String(name),
                        clean_template + u'/' + QLatin1String(name));
    }
    return Run_To_End({cli, "fleet", "create", clean_template.toStdString(), list.toStdString(), "--projects",
                       projects.toStdString()})
        .Ok();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const TOptions options(argc, argv);
    const int rounds = std::max(1, std::atoi(options.Get("--rounds", "5").c_str()));
    const int units = std::max(1, std::atoi(options.Get("--units", "200").c_str()));
    const std::string cli = options.Get("--cli", TESSARA_CLI_PROGRAM);
    std::vector<int> memory_units;
    for (const QString& n : QString::fromStdString(options.Get("--memory", "50,100,200")).split(u','))
        memory_units.push_back(std::max(1, n.toInt()));

    QTemporaryDir dir(options.Has("--in") ? QString::fromStdString(options.Get("--in", ""))
                                                + QStringLiteral("/bench_fleet_XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/bench_fleet_XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_fleet_compile: no temporary folder\n");
        return 1;
    }
    QString list;
    QString projects;
    if (!Make_Units(cli, dir.path(), units, list, projects)) {
        std::fprintf(stderr, "bench_fleet_compile: fleet create of %d units failed\n", units);
        return 1;
    }
    const std::vector<std::string> fleet = {
        cli, "fleet", "compile", list.toStdString(), "--projects", projects.toStdString()};
    // The loop a script would run: one process per unit, in the list's order.
    const std::string loop_script = "for d in \"$1\"/Unit*; do \"$0\" compile \"$d\" || exit 1; done";
    const std::vector<std::string> loop = {"/bin/sh", "-c", loop_script, cli, projects.toStdString()};

    std::printf("%d units of the full test configuration in %s; load average %s (%ld processors) before\n",
                units, qPrintable(dir.path()), Load_Average().c_str(), Online_Cpus());
    // Once each before the counted rounds: the banks exist, the files are in the cache.
    if (!Run_To_End(fleet).Ok() || !Run_To_End(loop).Ok()) {
        std::fprintf(stderr, "bench_fleet_compile: a compile failed\n");
        return 1;
    }
    std::vector<double> fleet_ms;
    std::vector<double> loop_ms;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        TFinished f;
        TFinished l;
        if (round % 2 == 0) {
            f = Run_To_End(fleet);
            l = Run_To_End(loop);
        } else {
            l = Run_To_End(loop);
            f = Run_To_End(fleet);
        }
        if (!f.Ok() || !l.Ok()) {
            std::fprintf(stderr, "bench_fleet_compile: a compile failed in round %d\n", round + 1);
            return 1;
        }
        fleet_ms.push_back(f.Wall_Ms);
        loop_ms.push_back(l.Wall_Ms);
        ratios.push_back(f.Wall_Ms / l.Wall_Ms);
    }
    std::printf("load average %s after\n\n", Load_Average().c_str());
    std::printf("wall time, median of %d rounds:\n", rounds);
    std::printf("  fleet compile      %8.1f ms  (%.2f ms a unit)\n", Median(fleet_ms),
                Median(fleet_ms) / units);
    std::printf("  loop of compile    %8.1f ms  (%.2f ms a unit)\n", Median(loop_ms),
                Median(loop_ms) / units);
    std::printf("  ratio              %8.3f     (median of the round ratios %.3f; goal at most 0.3)\n",
                Median(fleet_ms) / Median(loop_ms), Median(ratios));

    std::printf("\npeak memory of fleet compile (ru_maxrss, median of %d runs):\n", rounds);
    for (const int n : memory_units) {
        QString n_list;
        QString n_projects;
        if (!Make_Units(cli, dir.path(), n, n_list, n_projects)) {
            std::fprintf(stderr, "bench_fleet_compile: fleet create of %d units failed\n", n);
            return 1;
        }
        std::vector<double> rss;
        for (int run = 0; run < rounds; ++run) {
            const TFinished f = Run_To_End(
                {cli, "fleet", "compile", n_list.toStdString(), "--projects", n_projects.toStdString()});
            if (!f.Ok()) {
                std::fprintf(stderr, "bench_fleet_compile: fleet compile of %d units failed\n", n);
                return 1;
            }
            rss.push_back(double(f.Max_Rss_Kb));
        }
        std::printf("  %4d units  %8.0f KiB\n", n, Median(rss));
    }
    return 0;
}
