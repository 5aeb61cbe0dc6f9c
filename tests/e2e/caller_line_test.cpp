// The real door on a caller's line, as a Linux BBS runs it: a telnet caller on a listening port,
// a caller on standard input and output or on a handed socket, and a caller who hangs up.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/caller_screen.h"
#include "support/door_process.h"
#include "tests/support/telnet_test_client.h"

namespace {
constexpr int startMs = 20'000;  // the RIP probe alone takes about a second
constexpr int endMs = 10'000;
const std::string prompt = "Press any key to continue:";
constexpr int lightCyan = 11;
constexpr int black = 0;

const char* const explanation[] = {
    "Tolvane v 1.0 requires RIP graphics.",
    "If you are unsure about what RIP is, leave your",
    "sysop a note, or find a term program which supports",
    "RIP graphics such as Q-Modem Pro 1.50 or Rip Term 1.54.",
    "Press any key to continue:",
};

std::string DoorSys() {
    const char* lines[20] = {"COM1:", "0", "8", "1", "38400", "Y", "Y", "Y", "Y", "Jane Caller",
                             "Oslo", "", "", "", "100", "1", "", "", "60", "GR"};
    std::string file;
    for (const char* line : lines) file += std::string(line) + "\r\n";
    return file;
}

void WriteBoardFiles(const ScratchDirectory& directory) {
    directory.Write("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
    directory.Write("DOOR.SYS", DoorSys());
}

using Clock = std::chrono::steady_clock;
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A free loopback port: bound and released again, for the door to listen on.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Calls the door until it listens; waits between tries only on the door's own end.
int CallDoor(int port, DoorProcess& door) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(startMs);
    while (MsLeft(deadline) > 0 && door.Running()) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        close(fd);
        pollfd ended{door.ExitDescriptor(), POLLIN, 0};
        poll(&ended, 1, 10);
    }
    return -1;
}

// The caller's side: a socket, an optional telnet client, and the terminal screen.
struct Caller {
    int fd = -1;
    std::unique_ptr<TelnetTestClient> telnet;
    CallerScreen screen;
    bool hungUp = false;

    ~Caller() { HangUp(); }
    void HangUp() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void Send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    void Type(const std::string& keys) {
        if (!telnet) return Send(keys);
        telnet->Send(keys);
        Send(telnet->TakeWire());
    }
    // Takes in what the door sent, answering telnet negotiations as a client does.
    void Receive(const std::string& bytes) {
        if (!telnet) return screen.Feed(bytes);
        telnet->Receive(bytes);
        Send(telnet->TakeWire());
        screen.Feed(telnet->TakeData());
    }
    // Reads until the screen shows text, the door ends or the time is up.
    bool WaitFor(const std::string& text, DoorProcess& door) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(startMs);
        while (!screen.Shows(text) && MsLeft(deadline) > 0) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {door.ExitDescriptor(), POLLIN, 0}};
            if (poll(fds, 2, MsLeft(deadline)) <= 0) break;
            if (fds[0].revents != 0) {
                char buffer[4096];
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return screen.Shows(text);
                Receive(std::string(buffer, static_cast<std::size_t>(n)));
            } else if (fds[1].revents != 0) {
                break;
            }
        }
        return screen.Shows(text);
    }
};

void ExpectExplanationInLightCyan(const CallerScreen& screen) {
    for (const char* line : explanation) {
        const int row = screen.FindRow(line);
        ASSERT_GE(row, 0) << line;
        const int column = static_cast<int>(screen.Row(row).find(line));
        EXPECT_EQ(screen.Foreground(row, column), lightCyan) << line;
        EXPECT_EQ(screen.Background(row, column), black) << line;
    }
}

TEST(CallerLine, TelnetCallerOnAListeningPortGetsTheExplanationAndEndsTheDoorWithAKey) {
    ScratchDirectory directory;
    WriteBoardFiles(directory);
    const int port = FreeLoopbackPort();
    DoorProcess door;
    ASSERT_TRUE(door.Start({directory.Path(), {}, {{"TOLVANE_COM1", "listen:" + std::to_string(port) + ",telnet"}}}));

    Caller caller;
    caller.fd = CallDoor(port, door);
    ASSERT_GE(caller.fd, 0) << "the door never listened";
    caller.telnet = std::make_unique<TelnetTestClient>(TelnetTestClient::binaryClient.data());
    // The client's own wishes before anything else, as real clients send them.
    caller.telnet->Negotiate(TELNET_WILL, TELNET_TELOPT_NAWS);
    caller.telnet->Negotiate(TELNET_WILL, TELNET_TELOPT_TTYPE);
    caller.telnet->Negotiate(TELNET_DO, TELNET_TELOPT_SGA);
    caller.telnet->Command(TELNET_NOP);
    caller.Send(caller.telnet->TakeWire());

    ASSERT_TRUE(caller.WaitFor(prompt, door)) << caller.screen.Row(0);
    ExpectExplanationInLightCyan(caller.screen);
    EXPECT_TRUE(door.Running()) << "no telnet byte reached the door as a key";

    caller.Type("x");
    int exitCode = -1;
    ASSERT_TRUE(door.WaitForExit(endMs, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(door.NothingLeftBehind());
}

struct RawLine {
    const char* name;
    const char* variable;  // TOLVANE_COM1
    bool onStdio;          // else handed over as descriptor 3
};
constexpr RawLine rawLines[] = {{"stdio", "stdio", true}, {"handedSocket", "fd:3", false}};

class RawCallerLine : public ::testing::TestWithParam<RawLine> {};

// The BBS's end of a socket pair is the caller; the door gets the other end.
bool StartOnSocketPair(const RawLine& line, const ScratchDirectory& directory, DoorProcess& door, Caller& caller) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    DoorLaunch launch{directory.Path(), {}, {{"TOLVANE_COM1", line.variable}}};
    if (line.onStdio)
        launch.standardInput = launch.standardOutput = ends[0];
    else
        launch.handedDescriptor = ends[0];
    const bool started = door.Start(launch);
    close(ends[0]);
    caller.fd = ends[1];
    return started;
}

TEST_P(RawCallerLine, CallerGetsTheExplanationAndAKeyEndsTheDoor) {
    ScratchDirectory directory;
    WriteBoardFiles(directory);
    DoorProcess door;
    Caller caller;
    ASSERT_TRUE(StartOnSocketPair(GetParam(), directory, door, caller));
    ASSERT_TRUE(caller.WaitFor(prompt, door)) << caller.screen.Row(0);
    ExpectExplanationInLightCyan(caller.screen);
    caller.Type("\r");
    int exitCode = -1;
    ASSERT_TRUE(door.WaitForExit(endMs, exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST_P(RawCallerLine, CallerHangingUpEndsTheDoorAndLeavesNothingBehind) {
    ScratchDirectory directory;
    WriteBoardFiles(directory);
    DoorProcess door;
    Caller caller;
    ASSERT_TRUE(StartOnSocketPair(GetParam(), directory, door, caller));
    ASSERT_TRUE(caller.WaitFor(prompt, door));
    caller.HangUp();
    int exitCode = -1;
    ASSERT_TRUE(door.WaitForExit(endMs, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(door.NothingLeftBehind());
}

INSTANTIATE_TEST_SUITE_P(Lines, RawCallerLine, ::testing::ValuesIn(rawLines),
                         [](const ::testing::TestParamInfo<RawLine>& info) { return std::string(info.param.name); });

TEST(CallerLine, UnsetPortEndsTheDoorAsOnALostCarrier) {
    ScratchDirectory directory;
    WriteBoardFiles(directory);
    DoorProcess door;
    ASSERT_TRUE(door.Start({directory.Path(), {}, {}}));
    int exitCode = -1;
    ASSERT_TRUE(door.WaitForExit(startMs, exitCode));
    EXPECT_EQ(exitCode, 0);
}
}  // namespace
