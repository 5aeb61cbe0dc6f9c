// The real door on a caller's line, as a Linux BBS runs it, with the sysop's terminal on a pty:
// a telnet caller on a listening port, a caller on standard input and output or on a handed
// socket, a caller who hangs up, and a port with no line.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "support/board.h"
#include "support/board_session.h"
#include "support/caller_screen.h"
#include "support/pty_sysop.h"
#include "tests/support/telnet_test_client.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto startTimeout = 20s;  // the RIP probe alone takes about a second
constexpr auto endTimeout = 10s;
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

// A caller at the line's own speed; no screens, the explanation is all the caller gets.
BoardFiles CallerBoard(const std::string& controlFile = "BBSTYPE DOORSYS\r\nFOSSIL\r\n") {
    BoardFiles files;
    files.controlFile = controlFile;
    files.caller.baud = "0";
    files.screens = false;
    return files;
}

// The sysop runs a Linux console: no alternate screen, so the door's last screen stays readable
// after it has ended.
PtySysopOptions DoorUnderSysop(const Board& directory, const std::string& line,
                               std::vector<std::string> argv = {DoorBinary()}, std::vector<int> inherited = {}) {
    std::vector<std::string> environment = {"TERM=linux"};
    if (!line.empty()) environment.push_back("TOLVANE_COM1=" + line);
    return {std::move(argv), std::move(environment), directory.Path(), std::move(inherited)};
}

bool Ended(PtySysop& sysop) { return sysop.WaitForExit(0ms); }

// After the end: no process of the door's session is left.
bool NothingLeftBehind(const PtySysop& sysop) { return kill(-sysop.Pid(), 0) != 0 && errno == ESRCH; }

// A free loopback port: bound and released again, for the door to listen on.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Calls the door until it listens; between tries it reads the sysop's terminal for a moment.
int CallDoor(int port, PtySysop& sysop) {
    const Clock::time_point deadline = Clock::now() + startTimeout;
    while (Clock::now() < deadline && !Ended(sysop)) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        close(fd);
        sysop.Pump(10);
    }
    return -1;
}

// The caller's side: its end of the line, a telnet client when the line speaks telnet, the
// terminal screen.
struct Caller {
    CallerEnd end;
    std::unique_ptr<TelnetTestClient> telnet;
    CallerScreen screen;
    std::size_t taken = 0;  // of end.received, what the screen (or the telnet client) has had

    void HangUp() { end.HangUp(); }
    // The client's own wishes before anything else, as real clients send them.
    void StartTelnet() {
        telnet = std::make_unique<TelnetTestClient>(TelnetTestClient::binaryClient.data());
        telnet->Negotiate(TELNET_WILL, TELNET_TELOPT_NAWS);
        telnet->Negotiate(TELNET_WILL, TELNET_TELOPT_TTYPE);
        telnet->Negotiate(TELNET_DO, TELNET_TELOPT_SGA);
        telnet->Command(TELNET_NOP);
        Send(telnet->TakeWire());
    }
    void Send(const std::string& bytes) { end.Send(bytes); }
    void Type(const std::string& keys) {
        if (!telnet) return Send(keys);
        telnet->Send(keys);
        Send(telnet->TakeWire());
    }
    // What the door sent, with telnet negotiations answered as a client does.
    void Receive(const std::string& bytes) {
        if (!telnet) return screen.Feed(bytes);
        telnet->Receive(bytes);
        Send(telnet->TakeWire());
        screen.Feed(telnet->TakeData());
    }
    // Reads until the screen shows text, the door ends or the time is up; the sysop's terminal
    // is read all along, so the door never waits on it.
    bool WaitFor(const std::string& text, PtySysop& sysop) {
        end.alongside = Draining(sysop);
        return end.ReadUntil(
            [&] {
                Receive(end.received.substr(taken));
                taken = end.received.size();
                return screen.Shows(text);
            },
            startTimeout);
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

// A telnet caller on a listening port, served by the FOSSIL driver or by the door's own UART
// driver on a card jumpered to IRQ 5 that the control file names too.
TEST(CallerLine, TelnetCallerOnAListeningPortGetsTheExplanationAndEndsTheDoorWithAKey) {
    struct Row {
        const char* name;
        const char* controlFile;
        const char* lineOptions;
        bool hangUp;  // else a key ends the door
    };
    constexpr Row rows[] = {
        {"FOSSIL", "BBSTYPE DOORSYS\r\nFOSSIL\r\n", ",telnet", false},
        {"internal UART", "BBSTYPE DOORSYS\r\nPORT1 3F8 5\r\n", ",telnet,irq=5", false},
        {"internal UART, caller hangs up", "BBSTYPE DOORSYS\r\nPORT1 3F8 5\r\n", ",telnet,irq=5", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Board directory(CallerBoard(row.controlFile));
        const int port = FreeLoopbackPort();
        PtySysop sysop(DoorUnderSysop(directory, "listen:" + std::to_string(port) + row.lineOptions));
        ASSERT_TRUE(sysop.Started());

        Caller caller;
        caller.end.fd = CallDoor(port, sysop);
        ASSERT_GE(caller.end.fd, 0) << "the door never listened\n" << sysop.ScreenText();
        caller.StartTelnet();

        ASSERT_TRUE(caller.WaitFor(prompt, sysop)) << sysop.ScreenText();
        ExpectExplanationInLightCyan(caller.screen);
        EXPECT_FALSE(Ended(sysop)) << "no telnet byte reached the door as a key";

        if (row.hangUp)
            caller.HangUp();
        else
            caller.Type("x");
        ASSERT_TRUE(sysop.WaitForExit(endTimeout));
        EXPECT_EQ(sysop.ExitCode(), 0);
        EXPECT_NE(sysop.ScreenText().find("De-initializing fossil."), std::string::npos) << sysop.ScreenText();
        EXPECT_TRUE(NothingLeftBehind(sysop));
    }
}

struct RawLine {
    const char* name;
    bool onStdio;  // else handed over as fd:N
};
constexpr RawLine rawLines[] = {{"stdio", true}, {"handedSocket", false}};

class RawCallerLine : public ::testing::TestWithParam<RawLine> {
protected:
    // The BBS keeps one end of a socket pair as the caller; the door gets the other on standard
    // input and output, or as a descriptor named in TOLVANE_COM1. Each test starts at the prompt.
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const std::string doorEnd = std::to_string(ends[0]);
        if (GetParam().onStdio)
            sysop = std::make_unique<PtySysop>(DoorUnderSysop(
                directory, "stdio",
                {"/bin/sh", "-c", "exec \"$0\" <&" + doorEnd + " >&" + doorEnd + " " + doorEnd + "<&-", DoorBinary()},
                {ends[0]}));
        else
            sysop = std::make_unique<PtySysop>(
                DoorUnderSysop(directory, "fd:" + doorEnd, {DoorBinary()}, {ends[0]}));
        close(ends[0]);
        caller.end.fd = ends[1];
        ASSERT_TRUE(sysop->Started());
        ASSERT_TRUE(caller.WaitFor(prompt, *sysop)) << sysop->ScreenText();
    }

    const Board directory{CallerBoard()};
    Caller caller;
    std::unique_ptr<PtySysop> sysop;
};

TEST_P(RawCallerLine, CallerGetsTheExplanationAndAKeyEndsTheDoor) {
    ExpectExplanationInLightCyan(caller.screen);
    EXPECT_TRUE(sysop->WaitForText("Press any key to continue:")) << "the sysop sees what the caller sees";
    caller.Type("\r");
    ASSERT_TRUE(sysop->WaitForExit(endTimeout));
    EXPECT_EQ(sysop->ExitCode(), 0);
    EXPECT_NE(sysop->ScreenText().find("De-initializing fossil."), std::string::npos) << sysop->ScreenText();
}

TEST_P(RawCallerLine, CallerHangingUpEndsTheDoorAndLeavesNothingBehind) {
    caller.HangUp();
    ASSERT_TRUE(sysop->WaitForExit(endTimeout));
    EXPECT_EQ(sysop->ExitCode(), 0);
    const std::string screen = sysop->ScreenText();
    EXPECT_NE(screen.find("Carrier Dropped, returning to BBS."), std::string::npos) << screen;
    EXPECT_NE(screen.find("De-initializing fossil."), std::string::npos) << screen;
    EXPECT_TRUE(NothingLeftBehind(*sysop));
}

INSTANTIATE_TEST_SUITE_P(Lines, RawCallerLine, ::testing::ValuesIn(rawLines),
                         [](const ::testing::TestParamInfo<RawLine>& info) { return std::string(info.param.name); });

// A line that names the controlling terminal by its alias is the sysop's own terminal: the caller
// is served there alone (no status line drawn over it), and the terminal is left as it was.
TEST(CallerLine, TheSysopsOwnTerminalAsTheLineCarriesOnlyTheCaller) {
    const Board directory(CallerBoard());
    PtySysop sysop(DoorUnderSysop(directory, "/dev/tty"));
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(sysop.WaitForText(prompt, startTimeout)) << sysop.ScreenText();
    EXPECT_EQ(sysop.ScreenText().find("Tolvane - Node"), std::string::npos) << sysop.ScreenText();
    sysop.Type("\r");
    ASSERT_TRUE(sysop.WaitForExit(endTimeout)) << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_EQ(sysop.ScreenText().find("Tolvane - Node"), std::string::npos) << sysop.ScreenText();
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    EXPECT_TRUE(NothingLeftBehind(sysop));
}

TEST(CallerLine, PortWithoutALineIsReportedAndEndsTheDoorAsOnALostCarrier) {
    const Board directory(CallerBoard());
    PtySysop sysop(DoorUnderSysop(directory, ""));
    ASSERT_TRUE(sysop.Started());
    // Shown during the warning's pause, before the door goes on.
    EXPECT_TRUE(sysop.WaitForText("COM1 has no line: set TOLVANE_COM1", startTimeout)) << sysop.ScreenText();
    EXPECT_TRUE(sysop.WaitForText("Fossil was not initialized properly!")) << sysop.ScreenText();
    ASSERT_TRUE(sysop.WaitForExit(startTimeout));
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_NE(sysop.ScreenText().find("Carrier Dropped, returning to BBS."), std::string::npos) << sysop.ScreenText();
}
}  // namespace
