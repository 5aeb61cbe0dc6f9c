// The door as a Linux board of today runs it: the board accepts the caller's TCP connection,
// writes door32.sys naming the connection's descriptor and starts the door with that descriptor
// inherited, no TOLVANE_COMn, standard input and output on /dev/null and no controlling terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/board.h"
#include "support/caller_screen.h"
#include "support/pty_sysop.h"
#include "support/scratch_directory.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto within = std::chrono::seconds(20);
constexpr int emulationAnsi = 1;
constexpr int emulationRip = 3;

int MsLeft(Clock::time_point deadline) {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// The board's node directory holds the door's files; the caller's connection is accepted on a
// loopback port of its own.
struct Board {
    ScratchDirectory directory;
    int caller = -1;       // the caller's end
    int connection = -1;   // the board's end, handed to the door

    explicit Board(int emulation) {
        directory.Write("tolvane.ctl", "BBSTYPE DOOR32\r\nFOSSIL\r\n");
        for (const char* screen : demoScreens)
            directory.Write(screen, SourceFile(std::string("demo/") + screen));
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(caller, reinterpret_cast<sockaddr*>(&address), size) == 0)
                connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        close(listener);
        // As a board on Linux writes it: lower-case name, line feeds alone.
        const std::string lines[] = {"2", std::to_string(connection), "38400", "Harbor Lights BBS 3.20", "7",
                                     "Jane Caller", "jc", "50", "42", std::to_string(emulation), "5"};
        std::string file;
        for (const std::string& line : lines) file += line + "\n";
        directory.Write("door32.sys", file);
    }
    ~Board() {
        if (caller >= 0) close(caller);
        if (connection >= 0) close(connection);
    }
    void HangUp() {
        close(caller);
        caller = -1;
    }
};

// The door started as the board starts it, with no controlling terminal: a session of its own.
struct DoorProcess {
    pid_t pid = -1;
    int ended = -1;  // a pidfd

    DoorProcess(const Board& board) {
        const std::string binary = TOLVANE_BINARY;
        const std::string directory = board.directory.Path();
        const int handed = board.connection;
        pid = fork();
        if (pid == 0) {
            setsid();
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            fcntl(handed, F_SETFD, 0);  // inherited across exec, as the board passes it
            for (const char* name : {"TOLVANE_COM1", "TOLVANE_COM2", "TOLVANE_COM3", "TOLVANE_COM4"}) unsetenv(name);
            signal(SIGPIPE, SIG_DFL);
            if (chdir(directory.c_str()) != 0) _exit(126);
            execl(binary.c_str(), binary.c_str(), "/P.", static_cast<char*>(nullptr));
            _exit(127);
        }
        ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    ~DoorProcess() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (ended >= 0) close(ended);
    }
    // The exit code once it has ended in time, else -1.
    int WaitForExit(std::chrono::milliseconds timeout) {
        pollfd end{ended, POLLIN, 0};
        if (poll(&end, 1, static_cast<int>(timeout.count())) != 1) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Reads the caller's end until text has arrived, the line closes or the time is up.
bool WaitFor(int fd, std::string& received, const std::string& text,
             std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(within)) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (received.find(text) == std::string::npos && MsLeft(deadline) > 0) {
        pollfd input{fd, POLLIN, 0};
        if (poll(&input, 1, MsLeft(deadline)) != 1) break;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received.find(text) != std::string::npos;
}

bool NoDelay(int fd) {
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

TEST(Door32Board, AnAnsiCallerGetsTheProbeAndTheExplanationWithNoTelnetBytes) {
    Board board(emulationAnsi);
    ASSERT_GE(board.connection, 0);
    const int flags = fcntl(board.connection, F_GETFL);
    DoorProcess door(board);
    ASSERT_GT(door.pid, 0);
    std::string received;
    ASSERT_TRUE(WaitFor(board.caller, received, "Press any key to continue:")) << received;
    EXPECT_NE(received.find("\x1b[!"), std::string::npos) << "the RIP probe";
    EXPECT_EQ(received.find('\xFF'), std::string::npos) << "no telnet negotiation on a board's socket";
    CallerScreen screen;
    screen.Feed(received);
    EXPECT_TRUE(screen.Shows("Tolvane v 1.0 requires RIP graphics."));

    // A key ends the door; the connection stays the board's, as the board had it.
    ASSERT_EQ(send(board.caller, "k", 1, 0), 1);
    EXPECT_EQ(door.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(within)), 0);
    EXPECT_EQ(fcntl(board.connection, F_GETFL), flags);
    EXPECT_FALSE(NoDelay(board.connection)) << "the board's own setting back";
    const std::string back = "back at the board";
    ASSERT_EQ(send(board.connection, back.data(), back.size(), MSG_NOSIGNAL), static_cast<ssize_t>(back.size()));
    EXPECT_TRUE(WaitFor(board.caller, received, back)) << "the caller is still connected to the board";
}

TEST(Door32Board, ARipCallerGetsTheMenuWithoutAProbeAndHangingUpEndsTheDoor) {
    Board board(emulationRip);
    ASSERT_GE(board.connection, 0);
    DoorProcess door(board);
    ASSERT_GT(door.pid, 0);
    std::string received;
    ASSERT_TRUE(WaitFor(board.caller, received, SourceFile("demo/tolvane.rip"))) << received;
    EXPECT_EQ(received.find("\x1b[!"), std::string::npos) << "RIP as the board says: no probe";
    board.HangUp();
    EXPECT_EQ(door.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(within)), 0);
    EXPECT_GE(fcntl(board.connection, F_GETFD), 0);
}

// A board run in the sysop's terminal: the door draws its screen there, the caller, node and
// minutes of door32.sys on the status row.
TEST(Door32Board, TheStatusRowNamesTheCallerNodeAndMinutes) {
    Board board(emulationAnsi);
    ASSERT_GE(board.connection, 0);
    PtySysopOptions options{{TOLVANE_BINARY, "/P."}, {}, board.directory.Path(), {board.connection}};
    options.nullStandardIo = true;
    PtySysop sysop(options);
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(sysop.WaitFor([&] { return sysop.RowText(25).find("41:") != std::string::npos; }, within))
        << sysop.ScreenText();
    const std::string status = sysop.RowText(25);
    EXPECT_EQ(status.rfind("JANE CALLER", 0), 0u) << status;
    EXPECT_NE(status.find("Node 5"), std::string::npos) << status;
    board.HangUp();
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_EQ(sysop.ExitCode(), 0);
}
}  // namespace
