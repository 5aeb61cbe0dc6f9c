// The RIPscrip half of the checker: valid art from any board passes, broken commands are named
// with their line and column.
#include "rip/format_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rip/screen_check.h"
#include "support/rip_test.h"

namespace {
struct ValidCase {
    std::string name;
    std::string bytes;
};

// The commands the door's screens use, each feature that art from other boards uses, and the
// rest of the 1.54 command set once.
std::vector<ValidCase> ValidFiles() {
    // ContinuationsJoinAndEscapesResolve picks entries 6 and 7 by index, so a case added before
    // them breaks that test. Backslashes are doubled for C++: the six after "literal" are three in
    // the file, an escaped backslash and then a continuation mark. The literal "1\x1b" is closed
    // before "0000$DATE$" because a hex escape would otherwise take in the zeros as further
    // digits.
    return {
        {"the door's commands",
         CrLfLines({"", "!|*", "!|1K", "!|v0000HR9P", "!|w000N270O12", "!|W00", "!|=00000001", "!|S0101", "!|B0000HR8W",
                "!|c09", "!|R0000HR8W", "!|L001YHR1Y", "!|o8W3M1E1J", "!|=00000003", "!|A8W3M0K1O28", "!|Y00000300",
                "!|@6K0UTOLVANE", "!|1B00000201DU0200080F080700000C07000000", "!|1U4G3CDB4G3400<>Page  (p)<>p",
                "!|1M006Y5AAT661100000^M", "!|#|#|#"})},
        {"button flags 1 and 2", CrLfLines({"!|*", "!|1B00000201DU0200080F080700000C07000000",
                                        "!|1U4G3CDB4G3410<>One<>1", "!|1U4G5ADB6E3520<>Two<>2", "!|#"})},
        {"a mouse region numbered 5", CrLfLines({"!|*", "!|1M056Y5AAT661100000hello", "!|#"})},
        {"an empty label and an empty host command",
         CrLfLines({"!|*", "!|1B00000201DU0200080F080700000C07000000", "!|1U4G3CDB4G3400<><>", "!|1M006Y5AAT661100000",
                "!|1U4G5ADB6E0000icon.icn<>Label", "!|#"})},
        {"the write mode in one digit", CrLfLines({"!|*", "!|W0", "!|W1|c0F|L00000A0A", "!|#"})},
        {"end marks on the last command line", CrLfLines({"!|*|c0F|L00000A0A|#|#|#"})},
        {"a backslash continuing a command on the next line",
         CrLfLines({"!|*", "!|c0F|L0000\\", "0A0A", "!|@0A0AHello, \\", "world", "!|@0A1AA literal \\\\\\", " backslash",
                "!|#"})},
        {"escapes in text", CrLfLines({"!|*", "!|@0A0AWow\\! a \\| bar and a \\\\", "!|#"})},
        {"line ends of LF or CR alone", "!|*\n!|c0F\r!|#\n"},
        {"text lines with ANSI colours", CrLfLines({"\x1b[1;36mHello\x1b[0m", "!|*", "!|#"})},
        {"the rest of the 1.54 commands",
         CrLfLines({"!|*|e|E|g0A0A|H|>", "!|Q000102030405060708090A0B0C0D0E0F|a0F1R", "!|m0A0A|TText|X0A0A",
                "!|C8W3M1E|O8W3M005A1E1J|V8W3M005A1E1J|I8W3M005A1E|i8W3M005A1E1J",
                "!|Z00000A0A1414282805|P0300000A0A1400|p0300000A0A1400|l020000HR9P",
                "!|F0A0A0F|s01020408102040730F", "!|1T00000A0A00|1t0Region text|1E", "!|1C00000A0A0|1P0A0A000",
                "!|1W0name.icn|1I0A0A00000name.icn|1D00000name|1\x1b" "0000$DATE$", "!|1G00000A0A000A",
                "!|1R00000000scene.rip|1F000000name.icn", "!|#"})},
    };
}

TEST(RipFormat, ValidFilesPass) {
    for (const ValidCase& c : ValidFiles()) {
        SCOPED_TRACE(c.name);
        const RipScreen screen = ReadRipScreen(c.bytes);
        EXPECT_TRUE(screen.findings.empty()) << DescribedFindings("screen", screen.findings);
        EXPECT_FALSE(screen.commands.empty());
    }
}

TEST(RipFormat, ContinuationsJoinAndEscapesResolve) {
    const RipScreen screen = ReadRipScreen(ValidFiles()[6].bytes);
    std::vector<std::string> texts;
    for (const RipCommand& c : screen.commands)
        if (c.Code() == "@") texts.push_back(c.text);
    // In the second text the last of three backslashes joins the lines and the other two resolve
    // to one. The space before "backslash" comes from the start of the continuation line and is
    // kept.
    EXPECT_THAT(texts, ::testing::ElementsAre("Hello, world", "A literal \\ backslash"));
    // Guards the index below; the commands before it are * and c.
    ASSERT_GE(screen.commands.size(), 3u);
    const RipCommand& line = screen.commands[2];  // "0000\" on line 2, "0A0A" on line 3
    EXPECT_EQ(line.Code(), "L");
    EXPECT_THAT(line.values, ::testing::ElementsAre(0u, 0u, 10u, 10u));

    const RipScreen escapes = ReadRipScreen(ValidFiles()[7].bytes);
    // Exactly three commands, *, @ and #, show that the escaped bar stayed in the text and did not
    // begin a fourth.
    ASSERT_EQ(escapes.commands.size(), 3u);
    EXPECT_EQ(escapes.commands[1].text, "Wow! a | bar and a \\");
    // The ! in this text was written as \!, so it must not be listed as a bare one.
    EXPECT_TRUE(escapes.commands[1].bareBangs.empty());
}

// The position is that of the fault in the file, counted from 1, so an edit to a case's bytes
// usually moves its expected column too.
struct BrokenCase {
    std::string name;
    std::string bytes;
    int line, column;
    std::string expected;  // part of the message
};

std::vector<BrokenCase> BrokenFiles() {
    // A bad value is reported at its first digit: HS is 17*36+28 = 640 and starts at column 8, 9Q
    // is 9*36+26 = 350 at column 10, and hotkey 74 is 7*36+4 = 256 at column 13. Rules about a
    // command as a whole, such as swapped corners or the grid, point to its bar at column 2.
    // Missing or surplus digits show up late: the polygon announces 3 points and gives 2, so
    // column 14 is just past its end, and the stray 0 is noticed at column 41, after the 36 digits
    // that the 15 arguments take.
    return {
        {"a stray digit in a button style", CrLfLines({"!|*", "!|1B000002001DU0200080F080700000C07000000", "!|#"}), 2, 41,
         "unexpected \"0\" after its 15 arguments"},
        {"a shadow colour out of range", CrLfLines({"!|*", "!|1B00000201DU02000Z0F080700000C07000000", "!|#"}), 2, 19,
         "colour 35 is outside 0..15"},
        {"lower-case MegaNum", CrLfLines({"!|*", "!|c0f", "!|#"}), 2, 5, "\"0f\" is not a MegaNum"},
        {"x past 639", CrLfLines({"!|*", "!|B0000HS00", "!|#"}), 2, 8, "x 640 is outside 0..639"},
        {"y past 349", CrLfLines({"!|*", "!|L0000009Q", "!|#"}), 2, 10, "y 350 is outside 0..349"},
        {"a short colour", CrLfLines({"!|*", "!|c0|L00000A0A", "!|#"}), 2, 4, "ends inside its colour"},
        {"a command of RIPscrip 2", CrLfLines({"!|*", "!|2P0A", "!|#"}), 2, 2, "|2P is not a RIPscrip 1.54 command"},
        {"a bar without a letter", CrLfLines({"!|*|", "!|#"}), 1, 4, "| without a command letter"},
        {"hotkey past 255", CrLfLines({"!|*", "!|1U5K4GC75F7400<>Page<>p", "!|#"}), 2, 13, "hotkey 256"},
        {"button corners swapped", CrLfLines({"!|*", "!|1UC74G5K5F3400<>Page<>p", "!|#"}), 2, 2, "corners"},
        {"viewport corners swapped", CrLfLines({"!|*", "!|v0A0A0000", "!|#"}), 2, 2, "corners"},
        {"copied region's corners swapped", CrLfLines({"!|*", "!|1G0A0A0000000A", "!|#"}), 2, 2, "corners"},
        {"four parts in a button's text", CrLfLines({"!|*", "!|1U5K4GC75F3400<>a<>b<>c", "!|#"}), 2, 2,
         "more than icon<>label<>host command"},
        {"an unknown escape", CrLfLines({"!|*", "!|@0A0AMenu\\n", "!|#"}), 2, 12, "unknown escape \\n"},
        {"a text window outside its grid", CrLfLines({"!|*", "!|w000N270P12", "!|#"}), 2, 2, "grid"},
        {"a polygon short of its points", CrLfLines({"!|*", "!|P0300000A0A", "!|#"}), 2, 14, "ends inside its x"},
        {"a line that begins with ! alone", CrLfLines({"!|*", "!Welcome!", "!|#"}), 2, 1, "begins with !"},
        {"no end of scene", CrLfLines({"!|*", "!|c0F"}), 2, 2, "does not end with RIP_NO_MORE"},
        {"a continuation the file ends in", "!|*\r\n!|#|c0F\\\r\n", 2, 7, "ends inside a continued line"},
        {"an empty file", "", 1, 1, "no RIP commands"},
    };
}

TEST(RipFormat, BrokenFilesAreNamedWithLineAndColumn) {
    for (const BrokenCase& c : BrokenFiles()) {
        SCOPED_TRACE(c.name);
        const RipScreen screen = ReadRipScreen(c.bytes);
        // A fault may bring further format findings with it, for instance digits shifted into the
        // wrong fields, so one exact match in message and position is enough.
        bool found = false;
        for (const RipFinding& f : screen.findings) {
            EXPECT_EQ(f.half, RipHalf::Format);
            found = found || (f.message.find(c.expected) != std::string::npos && f.at.line == c.line &&
                              f.at.column == c.column);
        }
        EXPECT_TRUE(found) << "expected " << c.line << ":" << c.column << " " << c.expected << "\n"
                           << DescribedFindings("screen", screen.findings);
    }
}

// Tests both sides of the limit: 129 fields give one finding, 128 give none.
TEST(RipFormat, MoreThan128MouseFieldsAreTooMany) {
    std::vector<std::string> lines = {"!|*"};
    for (int i = 0; i < 129; ++i) lines.push_back("!|1M006Y5AAT661100000x");
    lines.push_back("!|#");
    const RipScreen screen = ReadRipScreen(CrLfLines(lines));
    ASSERT_EQ(screen.findings.size(), 1u) << DescribedFindings("screen", screen.findings);
    EXPECT_EQ(screen.findings[0].at.line, 130);
    // Takes out the first region and keeps the reset at index 0, which leaves exactly 128.
    lines.erase(lines.begin() + 1);
    EXPECT_TRUE(ReadRipScreen(CrLfLines(lines)).findings.empty());
}
}  // namespace
