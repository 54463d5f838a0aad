// Start-up and memory of the configurator as the user meets them, on the X server of
// $DISPLAY (run it with a window manager; bench/run_user_figures starts Xvfb and openbox):
// - from exec to the main window being mapped: this program watches the root window
//   (SubstructureNotify) and takes the first MapNotify of a top-level window after the
//   exec, which is when the window manager puts the window on the screen;
// - the memory of the idle window: Pss and Rss from /proc/PID/smaps_rollup once the
//   mapped program has used no processor time for a while.
// Each round starts the hello-world window program and the configurator (and every
// --also program) once each, in an order that rotates from round to round; the figures
// are the medians over the rounds.
//
//   bench_user_startup [--rounds N] [--tessara PATH] [--hello PATH] [--also LABEL=PATH]...
//                      [--no-memory] [--instructions]
// --instructions also runs each program once under callgrind and counts the
// instructions it executes up to the request that maps its window (xcb_map_window) and
// up to its first frame: the start-up work itself, whatever the load of the machine.
#include "process_runs.h"

#include "configurations.h"
#include "session/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <poll.h>
#include <sstream>
#include <xcb/xcb.h>

using namespace Process_Runs;

namespace {

struct TInstructions {
    unsigned long long To_Map = 0;         // from exec to the request that maps the window
    unsigned long long To_First_Frame = 0; // from exec to the first picture sent to the server
};

struct TProgram {
    std::string Label;
    std::string Path;
    std::vector<double> Map_Ms;
    std::vector<double> Pss_Kb;
    std::vector<double> Rss_Kb;
    std::vector<double> Private_Kb;
    TInstructions Instructions;
};

struct TRun {
    bool Ok = false;
    double Map_Ms = 0;
    long Pss_Kb = 0;
    long Rss_Kb = 0;
    long Private_Kb = 0; // pages no other process shares (Private_Clean + Private_Dirty)
};

class TMap_Watch {
public:
    TMap_Watch()
    {
        Connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(Connection)) {
            std::fprintf(stderr, "bench_user_startup: no X display (DISPLAY=%s)\n",
                         std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
            std::exit(1);
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(Connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(Connection);
    }
    ~TMap_Watch() { xcb_disconnect(Connection); }

    // Drops the events of earlier runs (their windows going away).
    void Drain()
    {
        xcb_aux_sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(Connection))
            std::free(event);
    }

    // Waits for the next top-level MapNotify; false when the program ended first or
    // nothing was mapped within the time limit.
    bool Wait_For_Map(pid_t pid, Clock::time_point& mapped,
                      std::chrono::seconds wait = std::chrono::seconds(30))
    {
        const Clock::time_point limit = Clock::now() + wait;
        while (Clock::now() < limit) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
                const bool map = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                                 && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (map) {
                    mapped = Clock::now();
                    return true;
                }
            }
            if (xcb_connection_has_error(Connection))
                return false;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return false;
            pollfd fd{xcb_get_file_descriptor(Connection), POLLIN, 0};
            poll(&fd, 1, 50);
        }
        return false;
    }

private:
    void xcb_aux_sync()
    {
        free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    }

    xcb_connection_t* Connection = nullptr;
};

// Processor time the process has used so far, in clock ticks.
long long Cpu_Ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// Waits until the process has used no processor time for quiet_ms (and at least
// min_ms have passed); false after the time limit.
bool Wait_Idle(pid_t pid, int min_ms, int quiet_ms)
{
    const Clock::time_point start = Clock::now();
    long long last = Cpu_Ticks(pid);
    Clock::time_point last_change = start;
    while (Ms_Between(start, Clock::now()) < 20000) {
        usleep(50000);
        const long long now = Cpu_Ticks(pid);
        if (now < 0)
            return false;
        if (now != last) {
            last = now;
            last_change = Clock::now();
        }
        if (Ms_Between(start, Clock::now()) >= min_ms && Ms_Between(last_change, Clock::now()) >= quiet_ms)
            return true;
    }
    return false;
}

void Read_Memory(pid_t pid, TRun& run)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    run.Private_Kb = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pss:", 0) == 0)
            run.Pss_Kb = std::atol(line.c_str() + 4);
        else if (line.rfind("Rss:", 0) == 0)
            run.Rss_Kb = std::atol(line.c_str() + 4);
        else if (line.rfind("Private_Clean:", 0) == 0)
            run.Private_Kb += std::atol(line.c_str() + 14);
        else if (line.rfind("Private_Dirty:", 0) == 0)
            run.Private_Kb += std::atol(line.c_str() + 14);
    }
}

TRun Run_Once(TMap_Watch& watch, const std::string& path, bool memory)
{
    TRun run;
    watch.Drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn({path}, {"QT_QPA_PLATFORM=xcb"});
    if (pid < 0)
        return run;
    Clock::time_point mapped;
    run.Ok = watch.Wait_For_Map(pid, mapped);
    run.Map_Ms = Ms_Between(start, mapped);
    if (run.Ok && memory) {
        run.Ok = Wait_Idle(pid, 800, 500);
        Read_Memory(pid, run);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

unsigned long long Dump_Summary(const std::string& file)
{
    unsigned long long count = 0;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("summary: ", 0) == 0)
            count = std::strtoull(line.c_str() + 9, nullptr, 10);
    }
    return count;
}

// Counts under callgrind, which dumps its counters before the first xcb_map_window call
// and after the first paint and flush of the window (its first frame on the screen); 0 when
// that fails.
TInstructions Count_Instructions(TMap_Watch& watch, const std::string& path)
{
    TInstructions counts;
    char base[] = "/tmp/bench_startup_callgrind_XXXXXX";
    const int fd = mkstemp(base);
    if (fd < 0)
        return counts;
    close(fd);
    const std::string map_dump = std::string(base) + ".1";
    const std::string frame_dump = std::string(base) + ".2";
    watch.Drain();
    const pid_t pid = Spawn({"/usr/bin/valgrind", "--tool=callgrind", "--dump-before=xcb_map_window",
                             "--dump-after=QWidgetRepaintManager::paintAndFlush*",
                             std::string("--callgrind-out-file=") + base, path},
                            {"QT_QPA_PLATFORM=xcb"});
    Clock::time_point mapped;
    bool ok = pid > 0 && watch.Wait_For_Map(pid, mapped, std::chrono::seconds(300));
    // The frame's dump is written when the first frame has gone out.
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(300);
    while (ok && Clock::now() < limit && Dump_Summary(frame_dump) == 0)
        usleep(200000);
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    if (ok) {
        counts.To_Map = Dump_Summary(map_dump);
        const unsigned long long frame = Dump_Summary(frame_dump);
        counts.To_First_Frame = frame ? counts.To_Map + frame : 0;
    }
    for (const std::string& file : {std::string(base), map_dump, frame_dump})
        std::remove(file.c_str());
    return counts;
}

void Copy_Folder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

// A portable program folder as a user's would be after some use: the program, the
// shipped language files, a configuration that the settings remember and open at start.
std::string Program_Folder(const QString& dir, const std::string& program)
{
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("/tessara");
    QFile::copy(QString::fromStdString(program), target);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Copy_Folder(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE"), dir + QStringLiteral("/LANGUAGE"));
    Bench_Configurations::Write_Full_Form_Configuration(dir + QStringLiteral("/PROJECTS/Bench"));
    TApp_Settings settings;
    settings.Project_Name = QStringLiteral("Bench");
    Bench_Configurations::Check(Save_Settings(dir + u'/' + QLatin1String(Settings_File_Name), settings));
    return target.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const TOptions options(argc, argv);
    const int rounds = std::max(1, std::atoi(options.Get("--rounds", "7").c_str()));
    const bool memory = !options.Has("--no-memory");

    QTemporaryDir folders;
    std::vector<TProgram> programs;
    const auto add = [&](const std::string& label, const std::string& path) {
        TProgram program;
        program.Label = label;
        program.Path = path;
        programs.push_back(program);
    };
    add("hello", options.Get("--hello", TESSARA_HELLO_WINDOW));
    add("tessara", Program_Folder(folders.filePath(QStringLiteral("tessara")),
                                  options.Get("--tessara", TESSARA_PROGRAM)));
    for (const std::string& also : options.All("--also")) {
        const std::size_t equal = also.find('=');
        if (equal == std::string::npos) {
            std::fprintf(stderr, "bench_user_startup: --also LABEL=PATH\n");
            return 2;
        }
        const std::string label = also.substr(0, equal);
        add(label, Program_Folder(folders.filePath(QString::fromStdString(label)), also.substr(equal + 1)));
    }

    TMap_Watch watch;
    std::printf("load average %s (%ld processors) before\n", Load_Average().c_str(), Online_Cpus());
    // One round unmeasured: the files in the page cache, as for a user's second start.
    for (const TProgram& program : programs)
        Run_Once(watch, program.Path, false);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            TProgram& program = programs[(k + std::size_t(round)) % programs.size()];
            const TRun run = Run_Once(watch, program.Path, memory);
            if (!run.Ok) {
                std::fprintf(stderr, "bench_user_startup: %s did not map a window\n", program.Label.c_str());
                return 1;
            }
            program.Map_Ms.push_back(run.Map_Ms);
            if (memory) {
                program.Pss_Kb.push_back(double(run.Pss_Kb));
                program.Rss_Kb.push_back(double(run.Rss_Kb));
                program.Private_Kb.push_back(double(run.Private_Kb));
            }
        }
    }
    std::printf("load average %s after\n", Load_Average().c_str());
    if (options.Has("--instructions")) {
        for (TProgram& program : programs)
            program.Instructions = Count_Instructions(watch, program.Path);
    }

    const TProgram& hello = programs[0];
    std::printf("\nexec to mapped window, median of %d rounds (ms):\n", rounds);
    for (const TProgram& program : programs) {
        std::printf("  %-10s %7.1f", program.Label.c_str(), Median(program.Map_Ms));
        if (&program != &hello) {
            std::vector<double> ratios;
            for (std::size_t i = 0; i < program.Map_Ms.size(); ++i)
                ratios.push_back(program.Map_Ms[i] / hello.Map_Ms[i]);
            std::printf("   %.2fx hello (median of the round ratios %.2fx)",
                        Median(program.Map_Ms) / Median(hello.Map_Ms), Median(ratios));
        }
        std::printf("\n");
    }
    if (memory) {
        std::printf("\nidle mapped window, median of %d rounds (kB):\n", rounds);
        for (const TProgram& program : programs) {
            std::printf("  %-10s Pss %7.0f  Rss %7.0f  Private %7.0f", program.Label.c_str(),
                        Median(program.Pss_Kb), Median(program.Rss_Kb), Median(program.Private_Kb));
            if (&program != &hello)
                std::printf("   Pss %.2fx  Rss %.2fx  Private %.2fx hello",
                            Median(program.Pss_Kb) / Median(hello.Pss_Kb),
                            Median(program.Rss_Kb) / Median(hello.Rss_Kb),
                            Median(program.Private_Kb) / Median(hello.Private_Kb));
            std::printf("\n");
        }
        std::printf("  (Pss shares the libraries' pages among every process that maps them, so it falls\n"
                    "  as other Qt programs run on the machine; Rss counts them whole.)\n");
    }
    if (options.Has("--instructions")) {
        std::printf("\ninstructions (callgrind, one run each): from exec to the map request, and to the\n"
                    "first frame (the first paint of the window and its flush to the server)\n");
        for (const TProgram& program : programs) {
            std::printf("  %-10s %12llu %12llu", program.Label.c_str(), program.Instructions.To_Map,
                        program.Instructions.To_First_Frame);
            if (&program != &hello && hello.Instructions.To_Map && hello.Instructions.To_First_Frame)
                std::printf("   %.2fx, %.2fx hello",
                            double(program.Instructions.To_Map) / double(hello.Instructions.To_Map),
                            double(program.Instructions.To_First_Frame)
                                / double(hello.Instructions.To_First_Frame));
            std::printf("\n");
        }
    }
    std::printf("\nall runs (ms):\n");
    for (const TProgram& program : programs) {
        std::printf("  %-10s", program.Label.c_str());
        for (const double ms : program.Map_Ms)
            std::printf(" %.1f", ms);
        std::printf("\n");
    }
    return 0;
}
