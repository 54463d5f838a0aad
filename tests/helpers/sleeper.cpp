// Sleeps for the milliseconds given as first argument; when a second argument names a
// file, writes the steady-clock time of its end there (nanoseconds) just before exiting.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    const long ms = argc > 1 ? std::atol(argv[1]) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (argc > 2) {
        std::ofstream out(argv[2]);
        out << std::chrono::steady_clock::now().time_since_epoch().count();
    }
    return 0;
}
