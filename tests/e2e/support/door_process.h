#pragma once
// The real door binary run as a BBS runs it: in a directory of its own, with TOLVANE_COMn set,
// in a session of its own (no controlling terminal unless a test gives it one), every wait
// bounded in time.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct DoorLaunch {
    std::string directory;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;  // set for the door only
    int standardInput = -1;   // -1: /dev/null
    int standardOutput = -1;  // -1: /dev/null
    int handedDescriptor = -1;  // appears in the door as descriptor 3 (for fd:3)
};

class DoorProcess {
public:
    DoorProcess() = default;
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    bool Start(const DoorLaunch& launch);
    // Waits up to timeoutMs for the door to end; true with its exit code (-signal if killed).
    bool WaitForExit(int timeoutMs, int& exitCode);
    bool Running();
    // Readable when the door has ended: for a poll() beside the caller's socket.
    int ExitDescriptor() const { return pidfd_; }
    pid_t Pid() const { return pid_; }
    // True when no process of the door's session is left.
    bool NothingLeftBehind() const;

private:
    void Kill();
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
};

// A scratch directory that is removed with its contents at the end of the test.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::string& Path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};
