#pragma once
// What the whole-program tests and the benchmarks share: the door's directory as a board leaves
// it (the control file, a DOOR.SYS for a caller on COM1, the shipped screens), the caller's end
// of a line, and the repository's files. Nothing here depends on a test framework, so the
// benchmarks use it as the tests do.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "support/scratch_directory.h"

// The door's binary, and a file of the repository such as "demo/page.rip".
const char* DoorBinary();
std::string SourceFile(const std::string& relative);

// The DOOR.SYS a board writes for a caller on COM1 at 38400 bps, locked.
struct DoorSysCaller {
    std::string graphics = "GR";  // "GR" (probed for RIP), "RIP", "NG"
    std::string baud = "38400";   // "0": the line's own speed
    std::string name = "Jane Caller";
    std::string city = "Oslo";
};
std::string DoorSysFile(const DoorSysCaller& caller = {});

// The shipped screens, in demo/.
inline constexpr const char* demoScreens[] = {"tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip", "sysop.rip"};

struct BoardFiles {
    std::string controlFile = "BBSTYPE DOORSYS\r\nFOSSIL\r\n";
    DoorSysCaller caller;
    bool dropFile = true;  // DOOR.SYS
    bool screens = true;   // the demo screens
    std::string menu;      // in place of the shipped tolvane.rip when not empty
};

// A board's door directory in a scratch directory of its own, removed at the end.
class Board : public ScratchDirectory {
public:
    explicit Board(const BoardFiles& files = {});
};

// The two ends of a loopback TCP connection: one for the door, one for the caller.
bool LoopbackConnection(int& doorEnd, int& callerEnd);
bool SendAll(int fd, std::string_view bytes);

// Reads the caller's end into received until done() holds, the line ends or the deadline passes;
// between reads it calls alongside() (to keep a sysop's terminal drained), which may answer false
// to stop (the door has ended). True when done() holds.
bool ReadUntil(int fd, std::string& received, const std::function<bool()>& done,
               std::chrono::steady_clock::time_point deadline, const std::function<bool()>& alongside = {});

// The caller's end of the line (a socket, or the master of the caller's tty), closed at the end.
struct CallerEnd {
    int fd = -1;
    std::string received;

    explicit CallerEnd(int descriptor = -1) : fd(descriptor) {}
    ~CallerEnd() { HangUp(); }
    CallerEnd(const CallerEnd&) = delete;
    CallerEnd& operator=(const CallerEnd&) = delete;

    void HangUp();
    bool Send(std::string_view bytes) const { return SendAll(fd, bytes); }
    bool ReadUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout,
                   const std::function<bool()>& alongside = {});
    bool WaitFor(std::string_view text, std::chrono::steady_clock::duration timeout,
                 const std::function<bool()>& alongside = {}) {
        return ReadUntil([&] { return received.find(text) != std::string::npos; }, timeout, alongside);
    }
};
