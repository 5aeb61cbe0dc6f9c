#pragma once
// What the whole-program benchmarks share: the real door started as a BBS starts it (a board
// directory of its own with tolvane.ctl, DOOR.SYS and the screens, the caller's TCP socket handed
// over as fd:3, a session of its own without a controlling terminal, so no sysop's screen), the
// caller's end of that socket, the process's CPU time and peak memory, and medians.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using BenchClock = std::chrono::steady_clock;

enum class CallerTerminal { ansi, rip };  // DOOR.SYS "GR" (probed for RIP) or "RIP"
enum class CommPath { fossil, uart };      // tolvane.ctl with FOSSIL, or the door's own UART driver
const char* CommPathName(CommPath path);

// A door directory like demo/, removed at the end.
class BoardDirectory {
public:
    explicit BoardDirectory(CallerTerminal terminal, CommPath path = CommPath::fossil,
                            const std::string& menuScreen = {});
    ~BoardDirectory();
    BoardDirectory(const BoardDirectory&) = delete;
    BoardDirectory& operator=(const BoardDirectory&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The two ends of a loopback TCP connection: one for the door, one for the caller.
bool LoopbackConnection(int& doorEnd, int& callerEnd);

struct DoorStart {
    const BoardDirectory* board = nullptr;
    int line = -1;               // appears in the door as descriptor 3, TOLVANE_COM1=fd:3
    bool telnet = false;         // TOLVANE_COM1=fd:3,telnet: the door speaks telnet on the socket
    bool busyPoll = false;       // TOLVANE_BUSY_POLL=1: no idle sleep, the literal busy poll
    int controllingTerminal = -1;  // a pty slave for the sysop, or -1 for none
    std::vector<std::string> arguments;
    int standardOutput = -1;     // -1: /dev/null
    std::vector<std::string> wrapper;  // a program that runs the door (valgrind), with its arguments
};

// The sysop's terminal: a pseudo-terminal of 80x25 whose screen side is read and thrown away,
// as a terminal emulator keeps up with what is drawn.
class SysopPty {
public:
    SysopPty();
    ~SysopPty();
    SysopPty(const SysopPty&) = delete;
    SysopPty& operator=(const SysopPty&) = delete;
    bool Ready() const { return master_ >= 0 && slave_ >= 0; }
    int Slave() const { return slave_; }
    void CloseSlave();  // once the door holds it
    std::size_t Drain();  // the bytes read
    bool Type(std::string_view keys);

private:
    int master_ = -1;
    int slave_ = -1;
};

// The figure's case in words: "FOSSIL, raw, no terminal".
std::string CaseName(CommPath path, bool telnet, bool terminal);

// A process of ours: started, ended and reaped within bounded times.
class DoorRun {
public:
    DoorRun() = default;
    ~DoorRun();
    DoorRun(const DoorRun&) = delete;
    DoorRun& operator=(const DoorRun&) = delete;

    bool Start(const DoorStart& start);
    // Starts the door with start.line on a new loopback connection whose caller's end is
    // callerEnd (-1 when the connection could not be made); the door's end is closed here.
    bool StartOnLoopback(DoorStart start, int& callerEnd);
    bool StartProgram(const std::vector<std::string>& argv, int standardInput, int standardOutput);
    pid_t Pid() const { return pid_; }
    BenchClock::time_point Started() const { return started_; }
    bool Ended() const;  // the process has ended (it may not be reaped yet)
    // Waits for the end; the process is killed when it has not ended by then.
    bool Wait(std::chrono::milliseconds timeout, rusage& usage, int& status);
    // Asks the door to end (SIGTERM) and waits for it.
    bool Stop(rusage& usage);

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
    BenchClock::time_point started_;
};

// CPU time the process has used so far (user and system), in seconds.
double CpuSeconds(pid_t pid);

// Reads the socket into received until done() holds or the deadline passes; between reads calls
// alongside() (to drain a sysop's terminal). True when done() holds.
bool ReadUntil(int fd, std::string& received, const std::function<bool()>& done, BenchClock::time_point deadline,
               const std::function<void()>& alongside = {});
bool SendAll(int fd, std::string_view bytes);

double Median(std::vector<double> values);
double Milliseconds(BenchClock::duration d);

// The counts of /proc/<pid>/status: times the process gave up the processor (slept) and was taken
// off it.
struct ContextSwitches {
    unsigned long long voluntary = 0;
    unsigned long long involuntary = 0;
};
ContextSwitches ContextSwitchesOf(pid_t pid);

// One row of the report's table: the figure, its baseline, their ratio and the target.
void ReportFigure(const std::string& what, double value, const std::string& unit, const std::string& baselineWhat,
                  double baseline, const std::string& target, bool met);

// The door's binary and the repository's demo screens.
const char* DoorBinary();
std::string SourceFile(const std::string& relative);
