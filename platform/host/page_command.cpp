#include "platform/host/page_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/base/host_text.h"
#include "platform/dos/host_notes.h"
#include "platform/dos/program_status.h"
#include "platform/host/console_server.h"
#include "platform/host/host_pollers.h"
#include "platform/host/run_directory.h"
#include "platform/pc/machine.h"

extern char** environ;

namespace {
constexpr const char* shell = "/bin/sh";
constexpr std::size_t lineLimit = 200;
constexpr int reportedLinesLimit = 20;  // then the pipe is closed: the rest would only cost the door
constexpr std::size_t readChunkBytes = 4096;
constexpr int readsPerPump = 4;
constexpr std::size_t waitingEventsLimit = 3;  // a page and its end, and one more page at most

struct Command {
    int pagesSeen = 0;
    bool pageOpen = false;  // its beginning told, its end not yet
    pid_t pid = -1;
    int outputFd = -1;
    std::string partialLine;
    int reportedLines = 0;
    bool outputClosed = false;  // by the door, after the logged lines
    // Events that came while the last run still ran: the environment of each, run in turn.
    std::deque<std::vector<std::string>> waiting;
    bool ending = false;  // the door ends: runs nobody waits for
};
Command command;

std::string Setting() {
    const char* value = std::getenv("TOLVANE_PAGE_COMMAND");
    return value != nullptr ? value : "";
}

void ReportLine(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (command.reportedLines > reportedLinesLimit) return;
    if (++command.reportedLines > reportedLinesLimit) {
        PostHostNote("page command: more output, not logged");
        return;
    }
    PostHostNote("page command: " + HostSafeText(line.substr(0, lineLimit)));
}

// The child: its own session, stdin from /dev/null, stdout and stderr into the pipe, no other
// descriptor of the door (the caller's line above all), the page's facts in its environment, and
// every signal as a new program expects it: the door's ignored SIGPIPE, SIGTTIN and SIGTTOU (and
// any it blocks) would otherwise pass through exec.
[[noreturn]] void RunInChild(const std::string& text, int outputFd, const std::vector<std::string>& variables) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, 0);
    ::dup2(outputFd, 1);
    ::dup2(outputFd, 2);
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    for (const std::string& variable : variables) ::putenv(const_cast<char*>(variable.c_str()));
    const char* argv[] = {shell, "-c", text.c_str(), nullptr};
    ::execve(shell, const_cast<char* const*>(argv), environ);
    ::_exit(127);
}

// The page's facts at the event, in the command's environment.
std::vector<std::string> EventVariables(const std::string& event) {
    const ProgramStatus& status = PublishedProgramStatus();
    std::vector<std::string> variables = {"TOLVANE_EVENT=" + event, "TOLVANE_NODE=" + std::to_string(status.node),
                                          "TOLVANE_CALLER=" + status.caller, "TOLVANE_RUN_DIR=" + RunDirectoryPath()};
    if (status.pageAnswer == PageAnswer::attached)
        variables.push_back("TOLVANE_ANSWERED_BY=console of " + LastTypingConsole());
    else if (status.pageAnswer == PageAnswer::console)
        variables.push_back("TOLVANE_ANSWERED_BY=the local keyboard");
    return variables;
}

std::string EventOf(const std::vector<std::string>& variables) {
    return variables.front().substr(variables.front().find('=') + 1);
}

void Start(const std::string& text, const std::vector<std::string>& variables) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        PostHostNote(std::string("page command not run: ") + std::strerror(errno));
        return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        PostHostNote(std::string("page command not run: ") + std::strerror(errno));
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return;
    }
    if (pid == 0) RunInChild(text, pipeFds[1], variables);
    ::close(pipeFds[1]);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    command.pid = pid;
    command.outputFd = pipeFds[0];
    command.partialLine.clear();
    command.reportedLines = 0;
    command.outputClosed = false;
    PostHostNote("page command started for the " + EventOf(variables) +
                 " event (pid " + std::to_string(pid) + ")");
}

// At the door's end: the events still to tell, in turn, by a process of their own that nobody
// waits for; their output goes nowhere (nobody would read it).
void StartInTurn(const std::string& text, const std::deque<std::vector<std::string>>& events) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        PostHostNote(std::string("page command not run: ") + std::strerror(errno));
        return;
    }
    if (pid > 0) {
        std::string told;
        for (const std::vector<std::string>& variables : events) told += (told.empty() ? "" : ", ") + EventOf(variables);
        PostHostNote("page command started for the " + told + " event at the door's end (pid " + std::to_string(pid) +
                     "), not waited for");
        return;
    }
    ::setsid();
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    for (const std::vector<std::string>& variables : events) {
        const pid_t run = ::fork();
        if (run == 0) RunInChild(text, nowhere, variables);
        if (run > 0) ::waitpid(run, nullptr, 0);
    }
    ::_exit(0);
}

// A run of one event at a time: one that comes while the last still runs waits for its end.
void Run(const std::string& event) {
    const std::string text = Setting();
    if (text.empty()) return;
    if (command.pid <= 0 && !command.ending) return Start(text, EventVariables(event));
    if (command.waiting.size() >= waitingEventsLimit) {
        PostHostNote("page command: the last one still runs; the " + event + " event not run");
        return;
    }
    command.waiting.push_back(EventVariables(event));
}

void CloseOutput() {
    ::close(command.outputFd);
    command.outputFd = -1;
}

void ReadOutput() {
    char buffer[readChunkBytes];
    for (int i = 0; i < readsPerPump && command.outputFd >= 0; ++i) {
        const ssize_t n = ::read(command.outputFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            if (!command.partialLine.empty()) ReportLine(command.partialLine);
            command.partialLine.clear();
            return CloseOutput();
        }
        for (ssize_t b = 0; b < n; ++b) {
            if (buffer[b] == '\n') {
                ReportLine(command.partialLine);
                command.partialLine.clear();
            } else if (command.partialLine.size() < lineLimit) {
                command.partialLine.push_back(buffer[b]);
            }
        }
        if (command.reportedLines > reportedLinesLimit) {
            command.outputClosed = true;  // what it writes next ends it, as in any pipe nobody reads
            return CloseOutput();
        }
    }
}

void Reap() {
    int status = 0;
    if (command.pid <= 0 || ::waitpid(command.pid, &status, WNOHANG) != command.pid) return;
    command.pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        PostHostNote("page command failed with exit code " + std::to_string(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status) && !(command.outputClosed && WTERMSIG(status) == SIGPIPE))
        PostHostNote("page command ended by signal " + std::to_string(WTERMSIG(status)));
    if (command.outputFd >= 0) {  // what it wrote before it ended is logged first
        ReadOutput();
        if (command.outputFd >= 0) CloseOutput();
    }
    if (!command.waiting.empty()) {
        const std::vector<std::string> next = command.waiting.front();
        command.waiting.pop_front();
        Start(Setting(), next);
    }
}

// The page's events, from the program's status: it began, or it is over (answered, or not: a
// door that ends while the page rings was not answered).
void FollowPage() {
    const ProgramStatus& status = PublishedProgramStatus();
    if (status.pagesBegun != command.pagesSeen) {  // a page may begin and end between two looks
        command.pagesSeen = status.pagesBegun;
        command.pageOpen = true;
        Run("page");
    }
    if (command.pageOpen && !status.paging) {
        command.pageOpen = false;
        const bool answered = status.pageAnswer == PageAnswer::console || status.pageAnswer == PageAnswer::attached;
        Run(answered ? "answered" : "unanswered");
    }
}

void CollectCommand(std::vector<pollfd>& fds) {
    if (command.outputFd >= 0) fds.push_back({command.outputFd, POLLIN, 0});
}

void PumpCommand(bool idle) {
    FollowPage();
    if (command.outputFd >= 0 && !MachineHostQuiet()) ReadOutput();
    if (idle) Reap();
}
}  // namespace

void PageCommandStart() {
    command = Command{};
    ConnectHostPoller({.collect = &CollectCommand, .pump = &PumpCommand});
}

void PageCommandStop() {
    DisconnectHostPoller(&PumpCommand);
    if (command.outputFd >= 0) {
        ReadOutput();
        if (command.outputFd >= 0) ::close(command.outputFd);
    }
    if (command.pid > 0) {
        int status = 0;
        if (::waitpid(command.pid, &status, WNOHANG) == 0) PostHostNote("page command still runs; left behind");
    }
    // What waits, and the end of a page that rang until the door ended, are told by runs nobody
    // waits for.
    command.ending = true;
    FollowPage();
    if (!command.waiting.empty()) StartInTurn(Setting(), command.waiting);
    command = Command{};
}
