// The door's half of the checker: each limit broken once in a screen that is valid RIPscrip, so
// the finding is the door's alone and names its line and column.
#include "rip/door_limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rip/screen_check.h"
#include "support/rip_test.h"

namespace {
using Screen = std::vector<std::string>;

// A menu within every limit. Line numbers in the cases below are those of this screen.
const Screen menu = {
    "",                                          // 1
    "!|*",                                       // 2
    "!|w000N270O12",                             // 3
    "!|Y00000100",                               // 4
    "!|c0F",                                     // 5
    "!|E",                                       // 6
    "!|@5K2IMenu",                               // 7
    "!|1B00000201DU0200080F080700000C07000000",  // 8
    "!|1U4G3CDB4G3400<>Page<>p",                 // 9
    "!|1B00000201DY0200080F080700000C07000000",  // 10
    "!|1U4G5ADB6E3500<>Quit<>q",                 // 11
    "!|#|#|#",                                   // 12
};

// Numbers lines from 1, as the findings do. lines is a copy, so the shared menu stays as it is and
// calls can nest to change several lines.
Screen With(std::size_t line, const std::string& replacement, Screen lines = menu) {
    lines[line - 1] = replacement;
    return lines;
}

// Hands the raw bytes and their parsed form to the door's checks. A sample that breaks the format
// half fails its test here, but the door's findings are still returned.
std::vector<RipFinding> DoorFindings(const std::string& bytes, RipScreenRole role) {
    const RipScreen screen = ReadRipScreen(bytes);
    EXPECT_TRUE(screen.findings.empty()) << "valid RIPscrip:\n" << DescribedFindings("screen", screen.findings);
    return CheckDoorLimits(bytes, screen, role);
}

// One screen can fit all five roles: its window on rows 23 and 24 is the menu's two bottom rows
// and within the four allowed to Page and Ignore, and its buttons count as a way to dismiss it.
TEST(RipDoorLimits, TheMenuPassesInEveryPart) {
    for (RipScreenRole role :
         {RipScreenRole::Plain, RipScreenRole::Menu, RipScreenRole::Page, RipScreenRole::Chat, RipScreenRole::Ignore}) {
        const auto findings = DoorFindings(CrLfLines(menu), role);
        EXPECT_TRUE(findings.empty()) << DescribedFindings("screen", findings);
    }
}

// What the door's limits leave to the artist.
TEST(RipDoorLimits, WhatStaysWithinTheLimitsPasses) {
    // role has a default, so an entry names one only when its limit depends on it, as the hotkeys
    // do on Menu.
    struct Passing {
        std::string name;
        Screen lines;
        RipScreenRole role = RipScreenRole::Plain;
    };
    // Numbers in the screens are base 36. The framed window covers pixels 8,308 to 631,335, and
    // the frame 4,304 to 635,339 lies strictly around it. The black bar starts at y 324, inside
    // the window that starts at 322. The stroked title at 8W = 320 counts by its first pixel; the
    // 8x8 font would reach 327. The 79 columns are 7 characters of command and 72 of text. Hotkeys
    // 28 and 29 are 80 and 81, P and Q.
    const std::vector<Passing> screens = {
        {"clearing before the reset, as old files do", With(2, "!|1K|*")},
        {"erasing both windows before the reset", With(2, "!|E|e|*")},
        {"a frame around the text window", With(3, "!|w010M260N12", With(6, "!|=00000001|W00|R048GHN9F"))},
        {"black drawn in the text window", With(6, "!|S0100|B0090HR9P")},
        {"a stroked title above the text window", With(4, "!|Y01000400", With(7, "!|@5K8WMenu"))},
        {"a line of 79 columns", With(7, "!|@0A2I" + std::string(72, 'x'))},
        {"hotkeys in upper case", With(9, "!|1U4G3CDB4G2800<>Page<>p", With(11, "!|1U4G5ADB6E2900<>Quit<>q")),
         RipScreenRole::Menu},
        {"a bevelled panel drawn by a button without a host command",
         With(8, "!|1B00000200LC0300000F080700000000000000", With(9, "!|1U0A0AHH1E0000<><>"))},
    };
    for (const Passing& screen : screens) {
        // Names the case in a failure's output, since one loop runs them all.
        SCOPED_TRACE(screen.name);
        const auto findings = DoorFindings(CrLfLines(screen.lines), screen.role);
        EXPECT_TRUE(findings.empty()) << DescribedFindings("screen", findings);
    }
}

// Checking bytes in the given role must yield a finding at exactly this line and column, both
// counted from 1.
struct LimitCase {
    std::string name;
    std::string bytes;
    RipScreenRole role;
    int line, column;
    std::string expected;  // part of the message
};

// Each entry must stay valid for the format half, because DoorFindings expects no findings there.
std::vector<LimitCase> Cases() {
    Screen firstLineRip(menu.begin() + 1, menu.end());
    Screen long24 = menu;
    // Twelve more lines make 24. They go in after the colour line, so the drawing state is set as
    // before.
    long24.insert(long24.begin() + 5, 12, "!|E");
    // Without buttons the format half does not ask for an end mark, so the case with no mark at
    // all can reach the door's check. The same screen gives the Ignore role nothing to dismiss it
    // with.
    Screen noButtons = With(9, "!|E", With(11, "!|E"));
    // Findings about the scene as a whole come at its first closing mark, 12:2. The title at 9A =
    // 334 lies within the window's pixel rows 322 to 349, and the button face ending at 8W = 320
    // reaches 322 through its bevel of 2. Style flags 01DU are 1794 = 1024 + 512 + 256 + 2, with
    // the mouse flag; 00LE is 770, without it; 01DY adds the 4 that resets the screen.
    return {
        {"the first line a RIP line", CrLfLines(firstLineRip), RipScreenRole::Plain, 1, 1, "begin the file with an empty line"},
        {"no reset first", CrLfLines(With(2, "!|e")), RipScreenRole::Plain, 2, 2, "does not start with a reset"},
        {"text in the font of the screen before", CrLfLines(With(4, "!|E")), RipScreenRole::Plain, 7, 2,
         "draws with the font that the screen before left"},
        {"text in the colour of the screen before", CrLfLines(With(5, "!|E")), RipScreenRole::Plain, 7, 2,
         "draws with the drawing colour"},
        {"a line in the line style of the screen before", CrLfLines(With(7, "!|L00000A0A")), RipScreenRole::Plain, 7, 2,
         "draws with the write mode, line style and thickness"},
        {"a button in the style of the screen before", CrLfLines(With(8, "!|E")), RipScreenRole::Plain, 9, 2,
         "button style"},
        {"24 lines", CrLfLines(long24), RipScreenRole::Plain, 24, 1, "more than 23 lines"},
        {"a Ctrl-Z", CrLfLines(With(7, "!|@5K2IMe\x1anu")), RipScreenRole::Plain, 7, 10, "Ctrl-Z"},
        {"ANSI in a text line", CrLfLines(With(6, "\x1b[1;36mPress p or q.")), RipScreenRole::Plain, 6, 1,
         "ANSI sequence in a text line"},
        {"an unescaped ! in text", CrLfLines(With(7, "!|@5K2IMenu!")), RipScreenRole::Plain, 7, 12, "unescaped !"},
        {"no text window", CrLfLines(With(3, "!|E")), RipScreenRole::Plain, 12, 2, "sets no text window"},
        {"the text window switched off", CrLfLines(With(3, "!|w0000000000")), RipScreenRole::Chat, 3, 2, "switched off"},
        {"the menu's window at the top", CrLfLines(With(3, "!|w0000270112")), RipScreenRole::Menu, 3, 2,
         "not the two bottom rows"},
        {"an upper-case host command", CrLfLines(With(9, "!|1U4G3CDB4G3400<>Page<>P")), RipScreenRole::Menu, 12, 2,
         "not exactly p and q"},
        {"a hotkey that is not the host command's", CrLfLines(With(9, "!|1U4G3CDB4G3500<>Page<>p")), RipScreenRole::Menu,
         9, 2, "hotkey is not"},
        {"Quit without the reset flag", CrLfLines(With(10, "!|1B00000201DU0200080F080700000C07000000")),
         RipScreenRole::Menu, 12, 2, "Quit button does not reset"},
        {"a big text window on the paging screen", CrLfLines(With(3, "!|w0000270O12")), RipScreenRole::Page, 3, 2,
         "not a small one at the bottom"},
        {"an ignore region that leaves the window small", CrLfLines(With(11, "!|1M006Y5AAT661000000^M")),
         RipScreenRole::Ignore, 11, 2, "clr = 1"},
        {"an ignore screen without a way out", CrLfLines(noButtons), RipScreenRole::Ignore, 12, 2, "no button or mouse region"},
        {"a clear after a drawing before the reset", CrLfLines(With(2, "!|1K|c0F|*")), RipScreenRole::Plain, 2, 2,
         "does not start with a reset"},
        {"a button style without the mouse flag", CrLfLines(With(8, "!|1B00000200LE0200080F080700000C07000000")),
         RipScreenRole::Plain, 8, 2, "lacks the mouse flag (1024)"},
        {"labels in the face's colour", CrLfLines(With(8, "!|1B00000201DU0207080F080700000C07000000")),
         RipScreenRole::Plain, 8, 2, "labels in the face's own colour (7)"},
        {"the graphics window switched off", CrLfLines(With(6, "!|v00000000")), RipScreenRole::Plain, 6, 2,
         "graphics window is switched off"},
        {"a title in the text window", CrLfLines(With(7, "!|@5K9AMenu")), RipScreenRole::Plain, 7, 2,
         "RIP_TEXT_XY draws inside the text window (pixels 0,322 to 639,349)"},
        {"a bar across the text window", CrLfLines(With(6, "!|S0101|B00008W9P")), RipScreenRole::Plain, 6, 8,
         "RIP_BAR draws inside the text window"},
        {"a button in the text window", CrLfLines(With(11, "!|1U4G8WDB9P3500<>Quit<>q")), RipScreenRole::Plain, 11, 2,
         "RIP_BUTTON draws inside the text window"},
        {"a button's bevel in the text window", CrLfLines(With(11, "!|1U4G8GDB8W3500<>Quit<>q")), RipScreenRole::Plain,
         11, 2, "RIP_BUTTON draws inside the text window"},
        {"an ESC in a text", CrLfLines(With(7, "!|@5K2IMe\x1b[1mnu")), RipScreenRole::Plain, 7, 10,
         "an ESC inside a RIP line"},
        {"a byte above 126 in a text", CrLfLines(With(7, "!|@5K2IMen\xfc")), RipScreenRole::Plain, 7, 11,
         "a byte 252 inside a RIP line"},
        {"a line of 80 columns", CrLfLines(With(7, "!|@0A2I" + std::string(73, 'x'))), RipScreenRole::Plain, 7, 80,
         "longer than 79 columns"},
        {"one end mark", CrLfLines(With(12, "!|#")), RipScreenRole::Plain, 12, 2, "ends with 1 RIP_NO_MORE"},
        {"no end mark", CrLfLines(With(12, "!|E", noButtons)), RipScreenRole::Plain, 12, 2, "ends with 0 RIP_NO_MORE"},
    };
}

TEST(RipDoorLimits, EachLimitIsNamedWithLineAndColumn) {
    for (const LimitCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto findings = DoorFindings(c.bytes, c.role);
        bool found = false;
        // Text, line and column must match in one finding. Others may stand beside it: the
        // upper-case host command also fails its hotkey comparison.
        for (const RipFinding& f : findings) {
            EXPECT_EQ(f.half, RipHalf::Door);
            found = found || (f.message.find(c.expected) != std::string::npos && f.at.line == c.line &&
                              f.at.column == c.column);
        }
        EXPECT_TRUE(found) << "expected " << c.line << ":" << c.column << " " << c.expected << "\n" << DescribedFindings("screen", findings);
    }
}

TEST(RipDoorLimits, TheScreensPartComesFromItsFileName) {
    // tv3.rip and tolvane.rip.bak show that the whole base name must match; other entries vary the
    // case and the separator.
    const std::vector<std::pair<std::string, RipScreenRole>> names = {
        {"tolvane.rip", RipScreenRole::Menu},      {"TOLVANE.RIP", RipScreenRole::Menu},
        {"demo/Page.Rip", RipScreenRole::Page},    {"C:\\BBS\\TV2.RIP", RipScreenRole::Chat},
        {"tv0.rip", RipScreenRole::Chat},          {"tv1.rip", RipScreenRole::Chat},
        {"/srv/sysop.rip", RipScreenRole::Ignore}, {"menu.rip", RipScreenRole::Plain},
        {"tv3.rip", RipScreenRole::Plain},         {"tolvane.rip.bak", RipScreenRole::Plain},
    };
    for (const auto& [name, role] : names) EXPECT_EQ(RoleOfScreenName(name), role) << name;
}

TEST(RipScreenCheck, TheHalvesAreReportedApartFormatFirst) {
    // A colour out of range on line 7 and a window at the top on line 3.
    const std::string bytes = CrLfLines(With(3, "!|w0000270112", With(5, "!|c0G")));
    // 0G is 16 in base 36, one past the last colour. The door half runs even though the format
    // half has a finding.
    const auto both = CheckScreen(bytes, "tolvane.rip", false);
    std::string described;
    for (const RipFinding& f : both) described += DescribeFinding("tolvane.rip", f);
    EXPECT_EQ(described,
              "tolvane.rip:5:4: format: RIP_COLOR (c): colour 16 is outside 0..15\n"
              "tolvane.rip:3:2: door: the menu's text window is not the two bottom rows\n");
    // true asks for the format half alone, so the same bytes lose the door's finding.
    const auto formatOnly = CheckScreen(bytes, "tolvane.rip", true);
    // ASSERT ends the test here, so formatOnly[0] is not read from an empty list.
    ASSERT_EQ(formatOnly.size(), 1u);
    EXPECT_EQ(formatOnly[0].half, RipHalf::Format);
}
}  // namespace
