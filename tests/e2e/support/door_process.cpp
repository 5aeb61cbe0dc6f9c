/*
 * Forks and executes the door binary in a session of its own and follows it through a pidfd, so
 * that waiting for its end is a poll() with a timeout. Start() comes first; WaitForExit() or
 * Kill() then reaps the child, and reaped_ keeps later waits and kills off a pid the kernel may
 * have given to another process. The destructor kills a door that was not reaped. ScratchDirectory
 * makes a temporary directory and removes it with its contents.
 */
#include "support/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
constexpr int handedNumber = 3;

int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

[[noreturn]] void RunDoorChild(const DoorLaunch& launch, const std::vector<char*>& argv) {
    // The child also becomes a group leader, so -pid_ in Kill() and NothingLeftBehind() names its
    // whole group.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(launch.standardInput >= 0 ? launch.standardInput : null, STDIN_FILENO);
    dup2(launch.standardOutput >= 0 ? launch.standardOutput : null, STDOUT_FILENO);
    if (launch.handedDescriptor == handedNumber)
        fcntl(handedNumber, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
    else if (launch.handedDescriptor >= 0)
        dup2(launch.handedDescriptor, handedNumber);
    // Ports inherited from the test's own environment go first; only those in the launch remain.
    for (int port = 1; port <= 4; ++port) unsetenv(("TOLVANE_COM" + std::to_string(port)).c_str());
    for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(launch.directory.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
}
}  // namespace

DoorProcess::~DoorProcess() {
    Kill();
    if (pidfd_ >= 0) close(pidfd_);
}

bool DoorProcess::Start(const DoorLaunch& launch) {
    std::vector<std::string> words{TOLVANE_BINARY};
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) RunDoorChild(launch, argv);
    pidfd_ = OpenPidfd(pid_);
    return pidfd_ >= 0;
}

bool DoorProcess::WaitForExit(int timeoutMs, int& exitCode) {
    if (pid_ < 0 || reaped_) return false;
    pollfd ended{pidfd_, POLLIN, 0};
    if (poll(&ended, 1, timeoutMs) != 1) return false;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return false;
    reaped_ = true;
    // An exit with 3 gives 3, a death by SIGKILL gives -9.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return true;
}

bool DoorProcess::Running() {
    if (pid_ < 0 || reaped_) return false;
    pollfd ended{pidfd_, POLLIN, 0};
    return poll(&ended, 1, 0) == 0;
}

bool DoorProcess::NothingLeftBehind() const {
    // Signal 0 only probes. An unreaped door still counts as there, so WaitForExit() comes first.
    return pid_ > 0 && kill(-pid_, 0) != 0 && errno == ESRCH;
}

void DoorProcess::Kill() {
    if (pid_ <= 0 || reaped_) return;
    kill(-pid_, SIGKILL);
    // Reaches a child that has not yet come to setsid() and so has no group of its own.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-e2e-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(std::filesystem::path(path_) / name, std::ios::binary) << bytes;
}
