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

struct DoorStart {
    const Board* board = nullptr;
    int line = -1;               // appears in the door as descriptor 3, TOLVANE_COM1=fd:3
    std::string lineOptions;     // after fd:3, e.g. ",telnet"
    bool busyPoll = false;       // TOLVANE_BUSY_POLL=1: no idle sleep, the literal busy poll
    int controllingTerminal = -1;  // a pty slave for the sysop, or -1 for none
    std::vector<std::string> arguments;
    int standardOutput = -1;     // -1: /dev/null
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

double Median(std::vector<double> values);
double Milliseconds(BenchClock::duration d);

// One line of the report: the figure, its baseline, their ratio and the target.
void ReportFigure(const std::string& what, double value, const std::string& unit, const std::string& baselineWhat,
                  double baseline, const std::string& target, bool met);
