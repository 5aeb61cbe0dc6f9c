/*
 * Starts the door, or any other program, as a child in a session of its own, then waits for it,
 * measures it and stops it. Start and StartProgram prepare words, environment and a plan before
 * the fork; Spawn carries out the plan in the child, and Started settles in the parent which
 * process and which moment the measurements refer to. In a lean start the child is a small
 * launcher that reports the program's pid through a pipe, so child_ and pidfd_ stand for the
 * launcher and pid_ for the program. The free functions at the end read figures from /proc and
 * print them as table rows.
 */
#include "support/door_run.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {
// The door's environment: the start's own settings, then ours without any COM port of our own.
std::vector<std::string> DoorEnvironment(const DoorStart& start) {
    // The start's own settings come first because a lookup takes the first match: an inherited
    // variable of the same name stays in the list but has no effect.
    std::vector<std::string> environment = start.environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("TOLVANE_") || entry.starts_with("TERM=")) continue;
        environment.emplace_back(entry);
    }
    if (start.line >= 0 && !start.lineInDropFile)
        environment.push_back("TOLVANE_COM1=fd:" + std::to_string(handedDescriptor) + start.lineOptions);
    if (start.busyPoll) environment.push_back("TOLVANE_BUSY_POLL=1");
    environment.push_back(start.controllingTerminal >= 0 ? "TERM=linux" : "TERM=dumb");
    // The console socket in the board's directory, so doors started side by side never meet.
    environment.push_back("TOLVANE_RUN_DIR=" + start.board->Path() + "/run");
    return environment;
}

// The pointers borrow the strings' storage, so words must outlive the exec and must not change
// after this call. The closing null is what execve needs to find the end.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    return pointers;
}
}  // namespace

DoorRun::Launch::Launch(bool lean, const std::vector<std::string>& program, int reportFd)
    : words(program), reportFd_(reportFd) {
    int ends[2];
    if (!lean || ::pipe2(ends, O_CLOEXEC) != 0) return;
    // Above the descriptors the child places, so that none of them overwrites the pipe.
    for (int i = 0; i < 2; ++i) {
        report[i] = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 16);
        ::close(ends[i]);
    }
    // The launcher goes in front, followed by the descriptor it reports on: {"prog", "a"} with
    // reportFd 3 becomes {launcher, "3", "prog", "a"}. When the pipe cannot be made the words stay
    // as they are and the program starts directly.
    words.insert(words.begin(), {LeanStartBinary(), std::to_string(reportFd)});
}

DoorRun::Launch::~Launch() {
    for (int fd : report)
        if (fd >= 0) ::close(fd);
}

void DoorRun::Launch::PlaceReport() const {
    if (report[1] >= 0) ::dup2(report[1], reportFd_);  // without close-on-exec: the launcher's to write
}

DoorRun::~DoorRun() {
    // An unreaped child keeps its pid, so these signals cannot hit a stranger. The group kill
    // takes its descendants too; the second kill covers a child that has not reached setsid yet
    // and has no group of its own.
    if (child_ > 0 && !reaped_) {
        ::kill(-child_, SIGKILL);
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
}

bool DoorRun::StartOnLoopback(DoorStart start, CallerEnd& caller) {
    int doorEnd = -1;
    caller.HangUp();
    if (!LoopbackConnection(doorEnd, caller.fd)) return false;
    start.line = doorEnd;
    // The child gets its own copy of the door's end. Ours is closed whatever the outcome, or the
    // caller would not read the end of the stream when the door closes its copy.
    const bool started = Start(start);
    ::close(doorEnd);
    return started;
}

const char* CommPathName(CommPath path) { return path == CommPath::fossil ? "FOSSIL" : "UART"; }

BoardFiles BoardFilesFor(CommPath path) {
    BoardFiles files;
    files.controlFile = "BBSTYPE DOORSYS\r\n" + std::string(path == CommPath::fossil ? "FOSSIL\r\n" : "; FOSSIL\r\n");
    return files;
}

std::string CaseName(CommPath path, bool telnet, bool terminal) {
    return std::string(CommPathName(path)) + (telnet ? ", telnet" : ", raw") +
           (terminal ? ", sysop pty" : ", no terminal");
}

bool DoorRun::Start(const DoorStart& start) {
    std::vector<std::string> words = start.wrapper;
    words.push_back(DoorBinary());
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    Launch launch(start.lean, words, handedDescriptor + 1);
    std::vector<std::string> environment = DoorEnvironment(start);
    std::vector<char*> argv = Pointers(launch.words);
    std::vector<char*> envp = Pointers(environment);
    const char* directory = start.board->Path().c_str();
    if (start.keepStandardError) errorFile_ = start.board->Path() + "/door-stderr.txt";
    ChildPlan plan;
    plan.controllingTerminal = start.controllingTerminal;
    plan.output = start.standardOutput;
    plan.errorFile = errorFile_;
    plan.line = start.line;
    plan.keepBelow = handedDescriptor + 2;
    plan.directory = directory;
    plan.defaultPipeSignal = true;  // as a board leaves it: the door takes care itself
    return Spawn(launch, plan, argv.data(), envp.data());
}

// Unlike Start, this keeps our environment (a null envp selects execv) and our working directory,
// and standard error goes to /dev/null.
bool DoorRun::StartProgram(const std::vector<std::string>& program, int standardInput, int standardOutput,
                           bool lean) {
    Launch launch(lean, program, 3);
    std::vector<char*> argv = Pointers(launch.words);
    ChildPlan plan;
    plan.input = standardInput;
    plan.output = standardOutput;
    plan.keepBelow = 4;
    return Spawn(launch, plan, argv.data(), nullptr);
}

// Every string and pointer array is built before the fork, leaving the child little but system
// calls before the exec. The clock is read first, so the cost of the fork counts unless a launcher
// reports a later moment.
bool DoorRun::Spawn(Launch& launch, const ChildPlan& plan, char** argv, char** envp) {
    started_ = BenchClock::now();
    child_ = ::fork();
    if (child_ < 0) return false;
    if (child_ == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        // TIOCSCTTY works only for a session leader that has no controlling terminal yet, which
        // the setsid above has just made of the child. With a terminal, the plan's input, output
        // and error file are not used.
        if (plan.controllingTerminal >= 0) {
            ::ioctl(plan.controllingTerminal, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(plan.controllingTerminal, fd);
        } else {
            ::dup2(plan.input >= 0 ? plan.input : null, STDIN_FILENO);
            ::dup2(plan.output >= 0 ? plan.output : null, STDOUT_FILENO);
            const int error = plan.errorFile.empty()
                                  ? null
                                  : ::open(plan.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ::dup2(error, STDERR_FILENO);
        }
        // dup2 onto the same number does nothing and would leave close-on-exec set, so in that
        // case the flag is cleared by hand.
        if (plan.line == handedDescriptor)
            ::fcntl(handedDescriptor, F_SETFD, 0);
        else if (plan.line >= 0)
            ::dup2(plan.line, handedDescriptor);
        // After the line is placed, since the line's original may sit on the very number the
        // report takes; before close_range, which closes the pipe's high copies.
        launch.PlaceReport();
        ::syscall(SYS_close_range, plan.keepBelow, ~0U, 0);
        // An ignored signal stays ignored across exec, so the default has to be set here.
        if (plan.defaultPipeSignal) ::signal(SIGPIPE, SIG_DFL);
        // A failed chdir shows as exit code 126 and a failed exec as 127. _exit keeps the child
        // from running our exit handlers and flushing our buffers a second time.
        if (plan.directory != nullptr && ::chdir(plan.directory) != 0) ::_exit(126);
        if (envp != nullptr)
            ::execve(argv[0], argv, envp);
        else
            ::execv(argv[0], argv);
        ::_exit(127);
    }
    return Started(launch);
}

bool DoorRun::Started(Launch& launch) {
    pid_ = child_;
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
    if (launch.report[0] < 0) return pidfd_ >= 0;
    ::close(launch.report[1]);
    // With our write end closed, a launcher that dies without reporting gives an end of stream at
    // once instead of using up the ten seconds. The -1 keeps the destructor from closing the
    // number again.
    launch.report[1] = -1;
    // The launcher's report: the program's pid and the moment just before its spawn.
    std::int64_t started[2] = {0, 0};
    pollfd reported{launch.report[0], POLLIN, 0};
    if (::poll(&reported, 1, 10'000) != 1 ||
        ::read(launch.report[0], started, sizeof started) != static_cast<ssize_t>(sizeof started))
        return false;
    pid_ = static_cast<pid_t>(started[0]);
    started_ = BenchClock::time_point(std::chrono::nanoseconds(started[1]));
    return pidfd_ >= 0;
}

// A pidfd polls readable once its process has terminated, and looking does not reap it, so the
// exit status is still there for Wait. A run without a pidfd counts as ended.
bool DoorRun::Ended() const {
    pollfd ended{pidfd_, POLLIN, 0};
    return pidfd_ < 0 || reaped_ || ::poll(&ended, 1, 0) == 1;
}

bool DoorRun::Wait(std::chrono::milliseconds timeout, rusage& usage, int& status) {
    if (child_ <= 0 || reaped_) return false;
    pollfd ended{pidfd_, POLLIN, 0};
    const bool inTime = ::poll(&ended, 1, static_cast<int>(timeout.count())) == 1;
    // Past the timeout the whole group is killed, so the wait4 below cannot block for long. The
    // child is reaped either way, but the answer is then false.
    if (!inTime) ::kill(-child_, SIGKILL);
    reaped_ = ::wait4(child_, &status, 0, &usage) == child_;
    return inTime && reaped_;
}

int DoorRun::WaitForExit(std::chrono::milliseconds timeout) {
    if (reaped_) return exitCode_;
    pollfd ended{pidfd_, POLLIN, 0};
    // Running out of time leaves the child alone, unlike Wait, so the call can be repeated.
    if (child_ <= 0 || ::poll(&ended, 1, static_cast<int>(timeout.count())) != 1) return -1;
    int status = 0;
    rusage usage{};
    reaped_ = ::wait4(child_, &status, 0, &usage) == child_;
    // Death by a signal is given as a shell gives it: SIGKILL, 9, becomes 137.
    if (reaped_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

std::string DoorRun::StandardError() const { return errorFile_.empty() ? "" : FileBytes(errorFile_); }

bool DoorRun::Stop(rusage& usage) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Any exit code will do, but an end by signal, SIGTERM itself included, answers false.
    return Wait(std::chrono::seconds(5), usage, status) && WIFEXITED(status);
}

const char* LeanStartBinary() { return TOLVANE_LEAN_START; }

long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kb = 0;
    // Reads word by word until the label, whose next word is the number. A process that is gone
    // gives 0, so ask while it runs.
    while (status >> key)
        if (key == "VmHWM:" && status >> kb) return kb;
    return 0;
}

double CpuSeconds(pid_t pid) {
    // schedstat counts nanoseconds on the CPU; stat's ticks are too coarse for an idle door.
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long onCpuNs = 0;
    if (schedstat >> onCpuNs) return static_cast<double>(onCpuNs) / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name, in parentheses, may itself hold blanks and parentheses, so counting starts
    // after the last one. The first word there is field 3, and fields 14 and 15 are user and
    // system ticks: 250 and 50 at 100 ticks a second make 3 seconds.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

DrainedPty::DrainedPty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        // Both ends at -1 mark a pty that could not be opened; the other methods check for it.
        master_ = slave_ = -1;
        return;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

DrainedPty::~DrainedPty() {
    CloseSlave();
    if (master_ >= 0) ::close(master_);
}

void DrainedPty::CloseSlave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

std::size_t DrainedPty::Drain() {
    char buffer[65536];
    std::size_t bytes = 0;
    // The master does not block, so the loop ends as soon as nothing is waiting, and also when the
    // read fails.
    for (ssize_t n = 0; master_ >= 0 && (n = ::read(master_, buffer, sizeof buffer)) > 0;)
        bytes += static_cast<std::size_t>(n);
    return bytes;
}

bool DrainedPty::Type(std::string_view keys) {
    return master_ >= 0 && ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

// The counts run from the start of the process; for an interval, subtract two readings.
ContextSwitches ContextSwitchesOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    ContextSwitches counts;
    std::string key;
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:") status >> counts.voluntary;
        if (key == "nonvoluntary_ctxt_switches:") status >> counts.involuntary;
    }
    return counts;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count takes the mean of the middle two: {1, 2, 3, 10} gives 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Milliseconds(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string FigureText(double value, const std::string& unit) {
    char text[64];
    // About three significant digits: 123.4 prints as 123, 12.34 as 12.3, 1.234 as 1.23. Below
    // 0.01 two decimals are kept, which avoids an exponent.
    const char* format = value >= 100 ? "%.0f %s" : value >= 10 ? "%.1f %s" : value >= 0.01 ? "%.3g %s" : "%.2f %s";
    std::snprintf(text, sizeof text, format, value, unit.c_str());
    return text;
}

bool Report(const Row& row) {
    const std::string figure = FigureText(row.value, row.unit) + (row.aside.empty() ? "" : " (" + row.aside + ")");
    const std::string base = row.baselineWhat.empty() ? std::string() : row.baselineWhat + ": " + FigureText(row.baseline, row.unit);
    // A baseline of 0 leaves the ratio blank rather than dividing by it; 30 against 20 prints "1.5
    // x".
    const std::string ratio = !row.baselineWhat.empty() && row.baseline != 0 ? FigureText(row.value / row.baseline, "x") : "";
    const char* verdict = row.goal.empty() ? "" : row.met ? "met" : row.gates ? "**missed: fails the run**" : "**missed**";
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.what.c_str(), row.goal.c_str(), figure.c_str(), base.c_str(),
                ratio.c_str(), verdict);
    std::fflush(stdout);
    // False only for a missed goal that gates the run; a row without a goal cannot fail it.
    return row.met || !row.gates || row.goal.empty();
}
