#pragma once
// The door as a Linux board's daemon starts it: a session of its own with no controlling
// terminal, standard input from /dev/null, standard output to /dev/null and standard error kept
// in a file; the caller's socket handed over as a descriptor. The environment is only what is
// given. The destructor kills the door's process group, so nothing outlives the test.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class DetachedDoor {
public:
    DetachedDoor(const std::string& directory, std::vector<std::string> environment, int handedFd,
                 std::vector<std::string> arguments = {});
    ~DetachedDoor();
    DetachedDoor(const DetachedDoor&) = delete;
    DetachedDoor& operator=(const DetachedDoor&) = delete;

    bool Started() const { return pid_ > 0; }
    // The exit code once it has ended within the timeout, else -1 (and it keeps running).
    int WaitForExit(std::chrono::milliseconds timeout);
    bool Running() const { return pid_ > 0 && !exited_; }
    std::string StandardError() const;

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    std::string errorFile_;
};

// The run directory's socket for node appears (the door is ready for consoles) within timeout.
bool WaitForPath(const std::string& path, std::chrono::milliseconds timeout);
