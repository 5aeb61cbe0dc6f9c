#pragma once
// The real door started as a BBS starts it (in a board's directory, the caller's TCP socket handed
// over as fd:3, a session of its own without a controlling terminal, so no sysop's screen), and
// the benchmarks' figures: the process's CPU time, medians, one report line per figure.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/board.h"

using BenchClock = std::chrono::steady_clock;

enum class CommPath { fossil, uart };  // tolvane.ctl with FOSSIL, or the door's own UART driver
const char* CommPathName(CommPath path);
// A board's files whose control file chooses the path.
BoardFiles BoardFilesFor(CommPath path);
// The figure's case in words: "FOSSIL, raw, no terminal".
std::string CaseName(CommPath path, bool telnet, bool terminal);

struct DoorStart {
    const Board* board = nullptr;
    int line = -1;               // appears in the door as descriptor 3, TOLVANE_COM1=fd:3
    std::string lineOptions;     // after fd:3, e.g. ",telnet"
    bool busyPoll = false;       // TOLVANE_BUSY_POLL=1: no idle sleep, the literal busy poll
    int controllingTerminal = -1;  // a pty slave for the sysop, or -1 for none
    std::vector<std::string> arguments;
    int standardOutput = -1;     // -1: /dev/null
    std::vector<std::string> wrapper;  // a program that runs the door (valgrind), with its arguments
};

// The sysop's terminal of a benchmark: a pseudo-terminal of 80x25 whose screen side is read and
// thrown away, as a terminal emulator keeps up with what is drawn.
class DrainedPty {
public:
    DrainedPty();
    ~DrainedPty();
    DrainedPty(const DrainedPty&) = delete;
    DrainedPty& operator=(const DrainedPty&) = delete;
    bool Ready() const { return master_ >= 0 && slave_ >= 0; }
    int Slave() const { return slave_; }
    void CloseSlave();    // once the door holds it
    std::size_t Drain();  // the bytes read
    bool Type(std::string_view keys);

private:
    int master_ = -1;
    int slave_ = -1;
};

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

// The counts of /proc/<pid>/status: times the process gave up the processor (slept) and was taken
// off it.
struct ContextSwitches {
    unsigned long long voluntary = 0;
    unsigned long long involuntary = 0;
};
ContextSwitches ContextSwitchesOf(pid_t pid);

double Median(std::vector<double> values);
double Milliseconds(BenchClock::duration d);

// One row of the report's table (bench/run prints its head): the figure, its baseline, their ratio
// and the target.
void ReportFigure(const std::string& what, double value, const std::string& unit, const std::string& baselineWhat,
                  double baseline, const std::string& target, bool met);
