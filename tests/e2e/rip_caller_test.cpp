// The whole door for a RIP caller, as a BBS runs it: the caller on a handed socket answers the
// RIP probe as a RIP terminal does, the sysop sits at the door's controlling terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "rip/rip_session.h"
#include "support/board.h"
#include "support/board_session.h"
#include "support/rip_test.h"

namespace {
using Clock = std::chrono::steady_clock;

BoardFiles RipBoard() {
    BoardFiles files;
    files.controlFile = "BBSTYPE DOORSYS\r\nFOSSIL\r\nSYSOPFIRST Oskel\r\nSYSOPLAST Varnek\r\n";
    files.caller.baud = "0";
    files.caller.name = "Rita Ripley";
    files.caller.city = "Bergen";
    return files;
}

struct RipCallerTest : ::testing::Test {
    const Board board{RipBoard()};
    BoardSession session{board};
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;

    // The whole stream read as a strict RIP terminal reads it: each scene starts afresh, no
    // button outlives its scene, and the door hands the terminal back reset.
    void ExpectTheSessionReaderAccepts(std::size_t scenes) {
        const RipSession read = ReadRipSession(caller.received);
        EXPECT_TRUE(read.findings.empty()) << DescribedFindings("session", read.findings);
        ASSERT_EQ(read.scenes.size(), scenes);
        EXPECT_EQ(read.scenes[0].liveHostCommands, (std::vector<std::string>{"p", "q"})) << "the menu";
        EXPECT_TRUE(read.endsWithReset);
    }

    // The probe, answered as a RIP terminal answers it, then the menu in full.
    void AnswerProbeAndTakeTheMenu() {
        ASSERT_TRUE(caller.WaitFor("\x1b[!"));
        caller.Send("RIPSCRIP015400");
        ASSERT_TRUE(caller.WaitFor(SourceFile("demo/tolvane.rip"))) << "the menu byte for byte";
    }
};

TEST_F(RipCallerTest, TheCallerPagesTheSysopWhoAnswersAndTheyChatUntilX) {
    ASSERT_TRUE(sysop.Started());
    AnswerProbeAndTakeTheMenu();
    caller.Send("p");
    ASSERT_TRUE(caller.WaitFor(SourceFile("demo/page.rip")));
    const std::size_t page = caller.At(SourceFile("demo/page.rip"));
    ASSERT_TRUE(sysop.WaitForText("RITA RIPLEY is requesting you to join him in TOLVANE."));
    sysop.Type(" ");  // during the first ring cycle

    ASSERT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.", std::chrono::seconds(20)));
    ASSERT_TRUE(caller.WaitFor("\x1b[2J", CallerEnd::defaultTimeout, page)) << "the chat screen, then both screens cleared";
    std::size_t chat = std::string::npos;
    for (const char* screen : {"demo/tv0.rip", "demo/tv1.rip", "demo/tv2.rip"})
        chat = std::min(chat, caller.received.find(SourceFile(screen), page));
    ASSERT_NE(chat, std::string::npos) << "a chat screen follows the page";

    caller.Send("hello sysop\r");
    ASSERT_TRUE(sysop.WaitForText("hello sysop"));
    sysop.Type("hi caller\r");
    ASSERT_TRUE(caller.WaitFor("hi caller\r\n", CallerEnd::defaultTimeout, chat));
    ASSERT_TRUE(sysop.WaitForText("hi caller"));

    // Every letter both ways: the caller's CP437 bytes are letters on the sysop's UTF-8 terminal,
    // and the sysop's UTF-8 keys reach the caller as those bytes ('?' for one CP437 lacks).
    const struct {
        std::string cp437;
        std::string utf8;
    } letters[] = {
        {"Gr\x81\xE1" "e caf\x82", "Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9"},
        {"\xC9\xCD\xBB \x80\x9A\xE0", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\x87\xC3\x9C\xCE\xB1"},
    };
    for (const auto& line : letters) {
        caller.Send(line.cp437 + "\r");
        EXPECT_TRUE(sysop.WaitForText(line.utf8)) << sysop.ScreenText();
        const std::size_t from = caller.received.size();
        sysop.Type(line.utf8 + " \xE2\x82\xAC\r");
        EXPECT_TRUE(caller.WaitFor(line.cp437 + " ?\r\n", CallerEnd::defaultTimeout, from));
    }

    caller.Send("x\r");
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));
    EXPECT_EQ(sysop.ExitCode(), 0);
    ASSERT_TRUE(caller.WaitForEnd());
    EXPECT_TRUE(caller.received.ends_with("\r\n!|*\r\n")) << "the terminal's windows and buttons reset for the board";
    ExpectTheSessionReaderAccepts(3);  // the menu, the page, a chat screen
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    EXPECT_FALSE(sysop.AlternateScreen());
}

TEST_F(RipCallerTest, WithoutAnAnswerTheCallerGetsTheIgnoreScreenAfterThreeCycles) {
    ASSERT_TRUE(sysop.Started());
    AnswerProbeAndTakeTheMenu();
    const Clock::time_point paged = Clock::now();
    caller.Send("p");
    ASSERT_TRUE(caller.WaitFor(SourceFile("demo/sysop.rip")));
    EXPECT_GE(Clock::now() - paged, std::chrono::seconds(17)) << "three ring cycles of six seconds";
    EXPECT_TRUE(sysop.WaitForText("So, you decide to ignore this person....."));
    caller.Send("\r");
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));
    EXPECT_EQ(sysop.ExitCode(), 0) << sysop.ScreenText() << sysop.Output();
    ASSERT_TRUE(caller.WaitForEnd());
    ExpectTheSessionReaderAccepts(3);  // the menu, the page, the ignore screen
}
}  // namespace
