// Starts a program the lean way a board's small daemon does (posix_spawn, sharing this small
// process's memory until the exec), so that the door and the baseline it is timed against pay the
// same start: forking from a benchmark's own large process adds its page tables to each.
//   lean_start REPORT_FD PROGRAM [ARGUMENT...]
// The program gets this process's descriptors, directory, session and environment. Before it
// waits, the launcher writes to REPORT_FD the program's pid and the CLOCK_MONOTONIC time taken
// just before the spawn (two 64-bit numbers); then it ends as the program ended (the same exit
// code, or the same signal).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) return 125;
    const int report = std::atoi(argv[1]);
    ::fcntl(report, F_SETFD, FD_CLOEXEC);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    pid_t child = -1;
    if (::posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 127;
    const std::int64_t started[2] = {child, std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec};
    const bool reported = ::write(report, started, sizeof started) == static_cast<ssize_t>(sizeof started);
    ::close(report);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!reported) return 125;
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
