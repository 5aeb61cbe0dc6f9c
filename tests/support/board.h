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
// Every byte of a file (empty when it cannot be read).
std::string FileBytes(const std::string& path);

// The DOOR.SYS a board writes for a caller on COM1 at 38400 bps, locked.
struct DoorSysCaller {
    std::string graphics = "GR";  // "GR" (probed for RIP), "RIP", "NG"
    std::string baud = "38400";   // "0": the line's own speed
    std::string name = "Jane Caller";
    std::string city = "Oslo";
    std::string node = "1";
};
std::string DoorSysFile(const DoorSysCaller& caller = {});

// The shipped screens, in demo/.
inline constexpr const char* demoScreens[] = {"tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip", "sysop.rip"};

struct BoardFiles {
    std::string controlFile = "BBSTYPE DOORSYS\r\nFOSSIL\r\n";
    DoorSysCaller caller{};
    bool dropFile = true;  // DOOR.SYS
    bool screens = true;   // the demo screens
    std::string menu{};    // in place of the shipped tolvane.rip when not empty
};

// A board's door directory in a scratch directory of its own, removed at the end.
class Board : public ScratchDirectory {
public:
    explicit Board(const BoardFiles& files = {});
};

// The two ends of a loopback TCP connection: one for the door, one for the caller.
bool LoopbackConnection(int& doorEnd, int& callerEnd);
bool SendAll(int fd, std::string_view bytes);

// The caller's end of the line (a socket, a pipe, or the master of the caller's tty), closed at
// the end: the one reader of what the door sends to its caller. Every wait is bounded; between
// reads it calls alongside (a session sets it to keep the sysop's terminal drained), which may
// answer false to stop waiting (the door has ended).
struct CallerEnd {
    static constexpr std::chrono::seconds defaultTimeout{30};

    int fd = -1;
    std::string received;  // every byte the door sent
    bool ended = false;    // the line's end of stream was read
    std::function<bool()> alongside;

    explicit CallerEnd(int descriptor = -1) : fd(descriptor) {}
    ~CallerEnd() { HangUp(); }
    CallerEnd(const CallerEnd&) = delete;
    CallerEnd& operator=(const CallerEnd&) = delete;

    void HangUp();
    bool Send(std::string_view bytes) const { return SendAll(fd, bytes); }
    // Reads until done() holds, the line ends, alongside stops it or the time is up; answers done().
    bool ReadUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout = defaultTimeout);
    // Text has arrived at or after position from; its position is then At(text, from).
    bool WaitFor(std::string_view text, std::chrono::steady_clock::duration timeout = defaultTimeout,
                 std::size_t from = 0) {
        return ReadUntil([&] { return At(text, from) != std::string::npos; }, timeout);
    }
    std::size_t At(std::string_view text, std::size_t from = 0) const { return received.find(text, from); }
    // The door closed its end of the line: the caller reads the end of the stream.
    bool WaitForEnd(std::chrono::steady_clock::duration timeout = defaultTimeout) {
        return ReadUntil([&] { return ended; }, timeout);
    }
};
