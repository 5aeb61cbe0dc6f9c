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

enum class CommPath { fossil, uart };  // tolvane.ctl with FOSSIL, or the door's own UART driver
const char* CommPathName(CommPath path);
// A board's files whose control file chooses the path.
BoardFiles BoardFilesFor(CommPath path);
// The figure's case in words: "FOSSIL, raw, no terminal".
std::string CaseName(CommPath path, bool telnet, bool terminal);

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
    std::vector<std::string> wrapper;  // a program that runs the door (valgrind), with its arguments
    // Spawned by a small launcher, as cat is for the figures timed from the spawn: StartedAt() is
    // the launcher's moment before its posix_spawn, Pid() the door's.
    bool lean = false;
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
    // Starts the door with start.line on a new loopback connection whose caller's end becomes
    // caller's (-1 when the connection could not be made); the door's end is closed here.
    bool StartOnLoopback(DoorStart start, CallerEnd& caller);
    bool StartProgram(const std::vector<std::string>& argv, int standardInput, int standardOutput,
                      bool lean = false);
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }  // the program's, not its launcher's
    BenchClock::time_point StartedAt() const { return started_; }
    bool Ended() const;  // the process has ended (it may not be reaped yet)
    // Waits for the end; the process is killed when it has not ended by then.
    bool Wait(std::chrono::milliseconds timeout, rusage& usage, int& status);
    // The exit code (128 + the signal when killed) once it has ended within the timeout, else -1
    // and it keeps running.
    int WaitForExit(std::chrono::milliseconds timeout);
    bool Running() const { return child_ > 0 && !reaped_; }
    std::string StandardError() const;  // what the door wrote there, when kept
    // Asks the door to end (SIGTERM) and waits for it.
    bool Stop(rusage& usage);

private:
    // The launcher between this process and a lean start, with the pipe of its report.
    struct Launch {
        std::vector<std::string> words;  // the command line of the process forked here
        int report[2] = {-1, -1};
        Launch(bool lean, const std::vector<std::string>& program, int reportFd);
        ~Launch();
        Launch(const Launch&) = delete;
        Launch& operator=(const Launch&) = delete;
        void PlaceReport() const;  // in the forked child

    private:
        int reportFd_;
    };
    // What the forked child does before it becomes the program: a session of its own, its three
    // standard descriptors, the descriptors it keeps (below keepBelow) and its directory.
    struct ChildPlan {
        int controllingTerminal = -1;  // the three standard descriptors, as the controlling terminal
        int input = -1, output = -1;   // otherwise; -1: /dev/null
        std::string errorFile;         // "": /dev/null
        int line = -1;                 // a caller's line, handed over at handedDescriptor
        int keepBelow = 3;
        const char* directory = nullptr;  // nullptr: this one
        bool defaultPipeSignal = false;
    };
    bool Spawn(Launch& launch, const ChildPlan& plan, char** argv, char** envp);  // envp nullptr: this one's
    bool Started(Launch& launch);

    pid_t child_ = -1;  // forked here: the launcher of a lean start, else the program
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
    std::string errorFile_;
    BenchClock::time_point started_;
};

// The launcher of lean starts (tests/support/lean_start.cpp).
const char* LeanStartBinary();

// The peak resident memory of a running process (VmHWM in /proc/<pid>/status), in KiB; 0 when
// it cannot be read.
long PeakResidentKb(pid_t pid);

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

// One row of the report's table (bench/run prints its head): what is measured, its goal, the
// figure with what stands beside it, the baseline measured in the same run and timed the same
// way, their ratio, and the verdict. A row that gates the run fails it when its goal is missed.
struct Row {
    std::string what;
    std::string goal;  // empty: the row is shown for reference and has no verdict
    bool met = true;
    bool gates = false;
    double value = 0;
    std::string unit;
    std::string aside;  // beside the figure, such as the worst of the run
    std::string baselineWhat;
    double baseline = 0;
};
// Prints the row; answers false when it gates the run and missed its goal.
bool Report(const Row& row);
// A figure as the table writes it: "20.3 ms".
std::string FigureText(double value, const std::string& unit);
