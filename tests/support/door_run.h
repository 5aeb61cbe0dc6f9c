#pragma once
// The real door started as a BBS's daemon starts it (in a board's directory, which holds its run
// directory too, the caller's line handed over as descriptor 3, a session of its own without a
// controlling terminal, so no sysop's screen), and the benchmarks' figures: the process's CPU time, medians, one report line
// per figure.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/board.h"

using BenchClock = std::chrono::steady_clock;

inline constexpr int handedDescriptor = 3;

struct DoorStart {
    const Board* board = nullptr;
    int line = -1;                   // appears in the door as handedDescriptor, TOLVANE_COM1=fd:3;
                                     // -1: none (the environment may name another)
    std::string lineOptions;         // after fd:3, e.g. ",telnet"
    bool lineInDropFile = false;     // no TOLVANE_COM1: the drop file names the line (DOOR32.SYS)
    bool busyPoll = false;           // TOLVANE_BUSY_POLL=1: no idle sleep, the literal busy poll
    int controllingTerminal = -1;    // a pty slave for the sysop, or -1 for none
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // NAME=value beside the door's own; the first of a name counts
    int standardOutput = -1;         // -1: /dev/null
    bool keepStandardError = false;  // in a file of the board's directory, else /dev/null
};

// A process of ours: started, ended and reaped within bounded times.
class DoorRun {
public:
    DoorRun() = default;
    ~DoorRun();
    DoorRun(const DoorRun&) = delete;
    DoorRun& operator=(const DoorRun&) = delete;

    bool Start(const DoorStart& start);
    // Starts the door with start.line on a new loopback connection whose caller's end becomes
    // caller's (-1 when the connection could not be made); the door's end is closed here.
    bool StartOnLoopback(DoorStart start, CallerEnd& caller);
    bool StartProgram(const std::vector<std::string>& argv, int standardInput, int standardOutput);
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    BenchClock::time_point StartedAt() const { return started_; }
    // Waits for the end; the process is killed when it has not ended by then.
    bool Wait(std::chrono::milliseconds timeout, rusage& usage, int& status);
    // The exit code (128 + the signal when killed) once it has ended within the timeout, else -1
    // and it keeps running.
    int WaitForExit(std::chrono::milliseconds timeout);
    bool Running() const { return pid_ > 0 && !reaped_; }
    std::string StandardError() const;  // what the door wrote there, when kept
    // Asks the door to end (SIGTERM) and waits for it.
    bool Stop(rusage& usage);

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
    std::string errorFile_;
    BenchClock::time_point started_;
};

// CPU time the process has used so far (user and system), in seconds.
double CpuSeconds(pid_t pid);

double Median(std::vector<double> values);
double Milliseconds(BenchClock::duration d);

// One line of the report: the figure, its baseline, their ratio and the target.
void ReportFigure(const std::string& what, double value, const std::string& unit, const std::string& baselineWhat,
                  double baseline, const std::string& target, bool met);
