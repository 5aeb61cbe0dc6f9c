// The real door with files and callers as a Linux board has them today: a control file and a
// DOOR.SYS saved with line feeds alone (and tabs), a CHAIN.TXT that writes its seconds as a plain
// count, and a caller's terminal on a raw line that sends DEL for Backspace, CR LF for Enter and
// modified cursor keys.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/board.h"
#include "support/board_session.h"
#include "support/pty_sysop.h"

namespace {
using namespace std::chrono_literals;
constexpr auto within = 20s;

std::string WithLineFeedsAlone(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// The minutes left as the status row counts them down: "89:" while 90 minutes are left.
bool StatusShowsMinutesLeft(PtySysop& sysop, int minutes) {
    const std::string shown = std::to_string(minutes - 1) + ":";
    return sysop.WaitFor([&] { return sysop.RowText(25).find(shown) != std::string::npos; }, within);
}

TEST(LinuxBoard, AControlFileAndDoorSysWithLineFeedsAloneStartTheDoorForTheCaller) {
    BoardFiles files;
    // A first-line comment once swallowed the whole file; a tab once became part of a word.
    files.controlFile = "; saved on Linux\nBBSTYPE\tDOORSYS\nFOSSIL\nMAXTIME 30\t\n";
    files.caller.graphics = "RIP";
    files.dropFile = false;
    const Board board(files);
    board.Write("DOOR.SYS", WithLineFeedsAlone(DoorSysFile(files.caller)));
    // The caller on a socket handed over as it is: no telnet layer takes anything out.
    BoardSession session(board);
    PtySysop& sysop = session.sysop;
    ASSERT_TRUE(sysop.Started());
    // The caller on COM1 gets the menu (a door that read neither file would ask for a name at
    // the console), named and timed as the files say.
    EXPECT_TRUE(session.caller.WaitFor(SourceFile("demo/tolvane.rip"), within)) << sysop.ScreenText();
    EXPECT_TRUE(StatusShowsMinutesLeft(sysop, 30)) << sysop.ScreenText();
    EXPECT_EQ(sysop.RowText(25).rfind("JANE CALLER", 0), 0u) << sysop.RowText(25);
    session.caller.HangUp();
    ASSERT_TRUE(sysop.WaitForExit(within));
    EXPECT_EQ(sysop.ExitCode(), 0);
}

TEST(LinuxBoard, ChainTxtSecondsWithoutADecimalPointAreAPlainCount) {
    BoardFiles files;
    files.controlFile = "BBSTYPE WWIV\r\nFOSSIL\r\n";
    files.dropFile = false;
    const Board board(files);
    // Lines 1..23: the caller Jane Caller, ANSI, remote, 5400 seconds left, 38400 bps on COM1.
    const char* lines[] = {"1",  "Jane Caller", "", "", "", "", "", "", "",     "",      "100", "",
                           "",   "1",           "1", "5400", "", "", "", "38400", "1", "Harbor BBS", "Oskel Varnek"};
    std::string chain;
    for (const char* text : lines) chain += std::string(text) + "\r\n";
    board.Write("chain.txt", chain);
    BoardSession session(board);
    PtySysop& sysop = session.sysop;
    ASSERT_TRUE(sysop.Started());
    EXPECT_TRUE(StatusShowsMinutesLeft(sysop, 90)) << sysop.ScreenText();
    session.caller.HangUp();
    ASSERT_TRUE(sysop.WaitForExit(within));
    EXPECT_EQ(sysop.ExitCode(), 0);
}

bool RowReads(const PtySysop& sysop, std::string_view text) {
    for (int row = 1; row <= sysop.Rows(); ++row)
        if (sysop.RowText(row) == text) return true;
    return false;
}

TEST(LinuxBoard, DelCrLfAndAModifiedCursorKeyInTheChatOnARawLine) {
    BoardFiles files;
    files.caller.graphics = "RIP";
    const Board board(files);
    BoardSession session(board);  // a raw line: no telnet layer
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(caller.WaitFor(SourceFile("demo/tolvane.rip"), within)) << sysop.ScreenText();
    ASSERT_TRUE(caller.Send("p"));
    ASSERT_TRUE(sysop.WaitForText("is requesting you to join him", within)) << sysop.ScreenText();
    sysop.Type(" ");  // the sysop answers
    ASSERT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.", within)) << sysop.ScreenText();

    // DEL erases as Backspace does, the LF of CR LF starts no line of its own, and Ctrl-Right
    // (ESC [ 1 ; 5 C) is the plain cursor key, which the line shows as "." as it does ESC [ C.
    ASSERT_TRUE(caller.Send("helo\x7flo\r\n"));
    ASSERT_TRUE(caller.Send("ab\x1b[1;5Ccd\r\n"));
    ASSERT_TRUE(caller.Send("ef\x1b[Cgh\r\n"));
    ASSERT_TRUE(sysop.WaitForText("ef.gh", within)) << sysop.ScreenText();
    EXPECT_TRUE(RowReads(sysop, "hello")) << sysop.ScreenText();
    EXPECT_TRUE(RowReads(sysop, "ab.cd")) << sysop.ScreenText();
    EXPECT_TRUE(RowReads(sysop, "ef.gh")) << sysop.ScreenText();

    ASSERT_TRUE(caller.Send("x\r\n"));
    ASSERT_TRUE(sysop.WaitForExit(within)) << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0);
}
}  // namespace
