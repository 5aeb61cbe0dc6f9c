// The whole door for a RIP caller, as a BBS runs it: the caller on a handed socket answers the
// RIP probe as a RIP terminal does, the sysop sits at the door's controlling terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/scratch_directory.h"
#include "support/board.h"
#include "support/pty_sysop.h"

namespace {
const DoorSysCaller callerAtLineSpeed = [] {
    DoorSysCaller caller;
    caller.baud = "0";
    caller.name = "Rita Ripley";
    caller.city = "Bergen";
    return caller;
}();
using Clock = std::chrono::steady_clock;
constexpr auto callerTimeout = std::chrono::seconds(30);

// The caller's end of the line: keeps everything the door sent.
struct RipCaller {
    int fd = -1;
    std::string received;

    // Reads until `text` has arrived after position `from`; bounded in wall time.
    std::size_t WaitFor(const std::string& text, std::size_t from = 0) {
        const Clock::time_point deadline = Clock::now() + callerTimeout;
        for (;;) {
            const std::size_t at = received.find(text, from);
            if (at != std::string::npos) return at;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::string::npos;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 100))) <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) return std::string::npos;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    }
    void Send(const std::string& bytes) const { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
};

struct RipCallerTest : ::testing::Test {
    ScratchDirectory directory;
    int line[2] = {-1, -1};
    RipCaller caller;

    void SetUp() override {
        directory.Write("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\nSYSOPFIRST Oskel\r\nSYSOPLAST Varnek\r\n");
        directory.Write("DOOR.SYS", DoorSysFile(callerAtLineSpeed));
        for (const char* screen : demoScreens)
            directory.Write(screen, SourceFile(std::string("demo/") + screen));
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
        caller.fd = line[0];
    }
    void TearDown() override {
        close(line[0]);
        if (line[1] >= 0) close(line[1]);
    }
    PtySysopOptions Options() const {
        return {{TOLVANE_BINARY}, {"TOLVANE_COM1=fd:" + std::to_string(line[1])}, directory.Path(), {line[1]}};
    }
    // The probe, answered as a RIP terminal answers it, then the menu in full.
    void AnswerProbeAndTakeTheMenu() {
        ASSERT_NE(caller.WaitFor("\x1b[!"), std::string::npos);
        caller.Send("RIPSCRIP015400");
        ASSERT_NE(caller.WaitFor(SourceFile("demo/tolvane.rip")), std::string::npos) << "the menu byte for byte";
    }
};

TEST_F(RipCallerTest, TheCallerPagesTheSysopWhoAnswersAndTheyChatUntilX) {
    PtySysop sysop(Options());
    ASSERT_TRUE(sysop.Started());
    close(line[1]);
    line[1] = -1;
    AnswerProbeAndTakeTheMenu();
    caller.Send("p");
    const std::size_t page = caller.WaitFor(SourceFile("demo/page.rip"));
    ASSERT_NE(page, std::string::npos);
    ASSERT_TRUE(sysop.WaitForText("RITA RIPLEY is requesting you to join him in TOLVANE."));
    sysop.Type(" ");  // during the first ring cycle

    ASSERT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.", std::chrono::seconds(20)));
    ASSERT_NE(caller.WaitFor("\x1b[2J", page), std::string::npos) << "the chat screen, then both screens cleared";
    std::size_t chat = std::string::npos;
    for (const char* screen : {"demo/tv0.rip", "demo/tv1.rip", "demo/tv2.rip"})
        chat = std::min(chat, caller.received.find(SourceFile(screen), page));
    ASSERT_NE(chat, std::string::npos) << "a chat screen follows the page";

    caller.Send("hello sysop\r");
    ASSERT_TRUE(sysop.WaitForText("hello sysop"));
    sysop.Type("hi caller\r");
    ASSERT_NE(caller.WaitFor("hi caller\r\n", chat), std::string::npos);
    ASSERT_TRUE(sysop.WaitForText("hi caller"));
    caller.Send("x\r");
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    EXPECT_FALSE(sysop.AlternateScreen());
}

TEST_F(RipCallerTest, WithoutAnAnswerTheCallerGetsTheIgnoreScreenAfterThreeCycles) {
    PtySysop sysop(Options());
    ASSERT_TRUE(sysop.Started());
    close(line[1]);
    line[1] = -1;
    AnswerProbeAndTakeTheMenu();
    const Clock::time_point paged = Clock::now();
    caller.Send("p");
    ASSERT_NE(caller.WaitFor(SourceFile("demo/sysop.rip")), std::string::npos);
    EXPECT_GE(Clock::now() - paged, std::chrono::seconds(17)) << "three ring cycles of six seconds";
    EXPECT_TRUE(sysop.WaitForText("So, you decide to ignore this person....."));
    caller.Send("\r");
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));
    EXPECT_EQ(sysop.ExitCode(), 0) << sysop.ScreenText() << sysop.Output();
}
}  // namespace
