/*
 * Starts the door by fork and exec in a session of its own and follows it through a pidfd, which
 * becomes readable when the process ends. WaitForExit reaps the process once and keeps the exit
 * code, and the destructor kills whatever has not been reaped by then. Standard error goes to a
 * file in the door's directory, which can be read while the door runs.
 */
#include "support/detached_door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

DetachedDoor::DetachedDoor(const std::string& directory, std::vector<std::string> environment, int handedFd,
                           std::vector<std::string> arguments)
    : errorFile_(directory + "/door-stderr.txt") {
    const std::string binary = TOLVANE_BINARY;
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These point into the strings of argv and environment, which must not change before the exec.
    // They are built before the fork so that the child has no memory to allocate.
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        const int error = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(error, 2);
        if (handedFd >= 0) ::fcntl(handedFd, F_SETFD, 0);  // inherited across exec, as the board passes it
        ::signal(SIGPIPE, SIG_DFL);
        // Exit code 126 means the directory could not be entered, 127 that the binary could not be
        // run.
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execve(binary.c_str(), args.data(), envp.data());
        ::_exit(127);
    }
    if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

DetachedDoor::~DetachedDoor() {
    // setsid made the child the leader of a group numbered like its pid, hence the negative pid.
    // Nothing is killed after the reaping, as the number may then belong to another process.
    if (pid_ > 0 && !exited_) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
}

int DetachedDoor::WaitForExit(std::chrono::milliseconds timeout) {
    if (exited_) return exitCode_;
    if (pid_ <= 0) return -1;
    pollfd end{pidfd_, POLLIN, 0};
    if (::poll(&end, 1, static_cast<int>(timeout.count())) != 1) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    // A door ended by a signal gives 128 plus its number, so SIGKILL gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

std::string DetachedDoor::StandardError() const {
    std::ifstream in(errorFile_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool WaitForPath(const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    struct stat info {};
    // The path is tried before the clock, so one that is already there succeeds with a zero
    // timeout.
    while (::stat(path.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
