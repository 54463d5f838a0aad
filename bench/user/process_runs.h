// Whole-process measurements: starting programs, waiting for them, and the medians of
// alternating runs. The programs run as the user runs them, each in a process of its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Process_Runs {

using Clock = std::chrono::steady_clock;

inline double Ms_Between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Starts argv[0] with the arguments, its output to /dev/null; env holds NAME=VALUE
// entries set in the child only. Returns the child's pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (!std::getenv("BENCH_SHOW_CHILD_ERRORS"))
        dup2(null, STDERR_FILENO);
    for (const std::string& entry : env)
        putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

struct TFinished {
    int Status = -1;
    double Wall_Ms = 0;
    double Cpu_Ms = 0; // user + system time of the child
    long Max_Rss_Kb = 0;
    bool Ok() const { return WIFEXITED(Status) && WEXITSTATUS(Status) == 0; }
};

// Runs the program to its end and times it from before fork to after its end.
inline TFinished Run_To_End(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    TFinished finished;
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(argv, env);
    if (pid < 0)
        return finished;
    struct rusage usage {};
    wait4(pid, &finished.Status, 0, &usage);
    finished.Wall_Ms = Ms_Between(start, Clock::now());
    finished.Cpu_Ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                      + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    finished.Max_Rss_Kb = usage.ru_maxrss;
    return finished;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::string Load_Average()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline long Online_Cpus()
{
    return sysconf(_SC_NPROCESSORS_ONLN);
}

// The instructions a whole run executes, counted by valgrind's callgrind; 0 when
// valgrind is missing or the run failed. Independent of the machine's load.
inline unsigned long long Instructions(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& env = {})
{
    char log[] = "/tmp/bench_callgrind_XXXXXX";
    const int fd = mkstemp(log);
    if (fd < 0)
        return 0;
    close(fd);
    std::vector<std::string> wrapped = {"/usr/bin/valgrind", "--tool=callgrind",
                                        "--callgrind-out-file=/dev/null", std::string("--log-file=") + log};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    const TFinished finished = Run_To_End(wrapped, env);
    unsigned long long count = 0;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("Collected : ");
        if (at != std::string::npos)
            count = std::strtoull(line.c_str() + at + 12, nullptr, 10);
    }
    std::remove(log);
    return finished.Ok() ? count : 0;
}

// Options of the form --name value; --name alone is a flag.
class TOptions {
public:
    TOptions(int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i) {
            std::string name = argv[i];
            if (i + 1 < argc && argv[i + 1][0] != '-')
                Values.emplace(name, argv[++i]);
            else
                Values.emplace(name, "");
        }
    }
    bool Has(const std::string& name) const { return Values.count(name) > 0; }
    std::string Get(const std::string& name, const std::string& fallback) const
    {
        const auto it = Values.find(name);
        return it == Values.end() || it->second.empty() ? fallback : it->second;
    }
    // Every value given with a repeatable option.
    std::vector<std::string> All(const std::string& name) const
    {
        std::vector<std::string> all;
        const auto [from, to] = Values.equal_range(name);
        for (auto it = from; it != to; ++it)
            all.push_back(it->second);
        return all;
    }

private:
    std::multimap<std::string, std::string> Values;
};

} // namespace Process_Runs
