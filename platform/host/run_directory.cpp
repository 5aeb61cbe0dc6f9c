#include "platform/host/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
constexpr mode_t directoryMode = 0770;
constexpr std::string_view socketPrefix = "node";
constexpr std::string_view socketSuffix = ".sock";
constexpr int largestNode = 65535;
// A door holds the lock for the few system calls that make its socket; one that holds it longer
// is stuck, and the others go on without it.
constexpr int lockTries = 400;
constexpr long lockPauseNs = 5'000'000;

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "node12.sock" -> 12; anything else -> 0.
int NodeOfName(std::string_view name) {
    if (name.size() <= socketPrefix.size() + socketSuffix.size() || !name.starts_with(socketPrefix) ||
        !name.ends_with(socketSuffix))
        return 0;
    const std::string_view digits = name.substr(socketPrefix.size(), name.size() - socketPrefix.size() - socketSuffix.size());
    if (digits.size() > 5 || digits[0] == '0') return 0;
    int node = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        node = node * 10 + (c - '0');
    }
    return node <= largestNode ? node : 0;
}

// A directory only this user (or root) may write in: nobody else can make a name there first.
bool OnlyOursToWrite(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_uid == ::geteuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The user's home from the password file: HOME may still be another user's after su or sudo.
std::string HomeDirectory() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return "";
    return found->pw_dir;
}

// The problem with a run directory's kind and mode as lstat saw it, or nothing.
std::string KindProblem(const std::string& path, const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return "the run directory " + path + " is a symbolic link";
    if (!S_ISDIR(info.st_mode)) return "the run directory " + path + " is not a directory";
    if ((info.st_mode & S_IWOTH) != 0) return "the run directory " + path + " is writable by everyone";
    return "";
}

std::string AnotherUsers(const std::string& path, uid_t owner) {
    return "the run directory " + path + " belongs to another user (uid " + std::to_string(owner) + ")";
}

std::string ParentOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

std::string RunDirectoryPath() {
    if (std::string chosen = Setting("TOLVANE_RUN_DIR"); !chosen.empty()) return chosen;
    if (std::string runtime = Setting("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime + "/tolvane";
    // A board's daemon, su or sudo leave XDG_RUNTIME_DIR unset: a place another user cannot take first.
    const std::string uid = std::to_string(::geteuid());
    if (const std::string runtime = "/run/user/" + uid; OnlyOursToWrite(runtime)) return runtime + "/tolvane";
    if (const std::string home = HomeDirectory(); !home.empty() && OnlyOursToWrite(home)) return home + "/.tolvane-run";
    return "/tmp/tolvane-" + uid;
}

std::string NodeSocketPath(int node) {
    return RunDirectoryPath() + "/" + std::string(socketPrefix) + std::to_string(node) + std::string(socketSuffix);
}

bool PrepareRunDirectory(std::string& problem) {
    const std::string path = RunDirectoryPath();
    if (::mkdir(path.c_str(), directoryMode) == 0) {
        ::chmod(path.c_str(), directoryMode);  // the umask may have taken the group's bits
    } else if (errno != EEXIST) {
        problem = "cannot create the run directory " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        problem = "cannot read the run directory " + path + ": " + std::strerror(errno);
        return false;
    }
    problem = KindProblem(path, info);
    if (problem.empty() && info.st_uid != ::geteuid()) problem = AnotherUsers(path, info.st_uid);
    return problem.empty();
}

std::optional<uid_t> TrustedRunDirectoryOwner(std::string& problem) {
    const std::string path = RunDirectoryPath();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) problem = "cannot read the run directory " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    problem = KindProblem(path, info);
    if (!problem.empty()) return std::nullopt;
    if (info.st_uid == ::geteuid() || info.st_uid == 0) return info.st_uid;
    // A board user's directory the sysop named: nobody but root and that user could have made it.
    struct stat parent {};
    if (!Setting("TOLVANE_RUN_DIR").empty() && ::stat(ParentOf(path).c_str(), &parent) == 0 &&
        (parent.st_uid == 0 || parent.st_uid == info.st_uid) && (parent.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return info.st_uid;
    problem = AnotherUsers(path, info.st_uid);
    return std::nullopt;
}

std::vector<int> NodesWithSockets(std::string& problem) {
    std::vector<int> nodes;
    const std::string path = RunDirectoryPath();
    if (!TrustedRunDirectoryOwner(problem)) return nodes;
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) {
        if (errno != ENOENT) problem = "cannot read the run directory " + path + ": " + std::strerror(errno);
        return nodes;
    }
    while (const dirent* entry = ::readdir(directory))
        if (const int node = NodeOfName(entry->d_name); node != 0) nodes.push_back(node);
    ::closedir(directory);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

bool RunDirectoryLock::Take(std::string& problem) {
    const std::string path = RunDirectoryPath();
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        problem = "cannot lock the run directory " + path + ": " + std::strerror(errno);
        return false;
    }
    for (int attempt = 0; attempt < lockTries; ++attempt) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        const timespec pause{0, lockPauseNs};
        ::nanosleep(&pause, nullptr);
    }
    problem = "cannot lock the run directory " + path + ": " +
              (errno == EWOULDBLOCK ? std::string("another door holds it") : std::strerror(errno));
    ::close(fd_);
    fd_ = -1;
    return false;
}

RunDirectoryLock::~RunDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}
