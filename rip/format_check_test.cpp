// The RIPscrip half of the checker: valid art from any board passes, broken commands are named
// with their line and column.
#include "rip/format_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rip/screen_check.h"
#include "support/rip_test.h"

namespace {
struct FindingCase {
    std::string name;
    std::string bytes;
    int line, column;
    std::string expected;  // part of the message
};

struct ValidCase {
    std::string name;
    std::string bytes;
};

// The commands the door's screens use, each feature that art from other boards uses, and the
// rest of the 1.54 command set once.
std::vector<ValidCase> ValidFiles() {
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
        {"buttons sized by their style or icon, bottom right 0,0",
         CrLfLines({"!|*", "!|1B1E0U0201DU0200080F080700000C07000000", "!|1U0A0A00003400<>Page<>p",
                    "!|1B000002003K0200080F080700000C07000000", "!|1U0A2A00000000icon.icn<><>", "!|#"})},
        {"Ctrl-A and Ctrl-B beginning RIP lines, mid-line too",
         CrLfLines({"|*|c0F", "Some text|L00000A0A", "|#"})},
        {"a last parameter written short", CrLfLines({"!|*", "!|cA", "!|S011|W0|=0000001", "!|L00000A0A", "!|#"})},
        {"a scene without buttons and without an end mark", CrLfLines({"!|*", "!|c0F", "!|L00000A0A"})},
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

TEST(RipFormat, RipLinesBegunByCtrlAOrCtrlBReadAsTheirCommands) {
    const RipScreen screen = ReadRipScreen(ValidFiles()[12].bytes);
    std::vector<std::string> codes;
    for (const RipCommand& c : screen.commands) codes.emplace_back(c.Code());
    EXPECT_THAT(codes, ::testing::ElementsAre("*", "c", "L", "#"));
    ASSERT_EQ(screen.textLines.size(), 1u);
    EXPECT_EQ(screen.textLines[0].text, "Some text");
    EXPECT_EQ(screen.commands[2].at.column, 11);
    EXPECT_THAT(ReadRipScreen(ValidFiles()[13].bytes).commands[1].values, ::testing::ElementsAre(10u));
}

// What a terminal copes with: valid art, a warning for the format, a refusal for the door's own
// screens.
TEST(RipFormat, WhatTheTerminalClipsOrIgnoresIsAWarning) {
    const std::vector<FindingCase> cases = {
        {"words after a reset", CrLfLines({"!|*!", "!|#"}), 1, 4, "\"!\" after its 0 arguments is ignored"},
        {"x past 639", CrLfLines({"!|*", "!|B0000HS00", "!|#"}), 2, 8, "x 640 is outside 0..639, past the screen's edge"},
        {"y past 349", CrLfLines({"!|*", "!|L0000009Q", "!|#"}), 2, 10, "y 350 is outside 0..349"},
        {"a radius past the edge", CrLfLines({"!|*", "!|o0A0AHS0A", "!|#"}), 2, 8, "x radius 640"},
    };
    for (const FindingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RipFinding> findings = CheckScreen(c.bytes, "art.rip", true);
        ASSERT_EQ(findings.size(), 1u) << DescribedFindings("art.rip", findings);
        EXPECT_TRUE(findings[0].warning);
        EXPECT_EQ(findings[0].at.line, c.line);
        EXPECT_EQ(findings[0].at.column, c.column);
        EXPECT_NE(findings[0].message.find(c.expected), std::string::npos) << findings[0].message;
        EXPECT_FALSE(RefusesScreen(findings, true));
        EXPECT_TRUE(RefusesScreen(findings, false)) << "the door's own screens hold no warnings";
        EXPECT_EQ(DescribeFinding("art.rip", findings[0]).find("art.rip:" + std::to_string(c.line) + ":" +
                                                               std::to_string(c.column) + ": format: warning: "),
                  0u);
    }
}

TEST(RipFormat, ContinuationsJoinAndEscapesResolve) {
    const RipScreen screen = ReadRipScreen(ValidFiles()[6].bytes);
    std::vector<std::string> texts;
    for (const RipCommand& c : screen.commands)
        if (c.Code() == "@") texts.push_back(c.text);
    EXPECT_THAT(texts, ::testing::ElementsAre("Hello, world", "A literal \\ backslash"));
    ASSERT_GE(screen.commands.size(), 3u);
    const RipCommand& line = screen.commands[2];  // "0000\" on line 2, "0A0A" on line 3
    EXPECT_EQ(line.Code(), "L");
    EXPECT_THAT(line.values, ::testing::ElementsAre(0u, 0u, 10u, 10u));

    const RipScreen escapes = ReadRipScreen(ValidFiles()[7].bytes);
    ASSERT_EQ(escapes.commands.size(), 3u);
    EXPECT_EQ(escapes.commands[1].text, "Wow! a | bar and a \\");
    EXPECT_TRUE(escapes.commands[1].bareBangs.empty());
}


std::vector<FindingCase> BrokenFiles() {
    return {
        {"a stray digit in a button style: its fields shift out of range",
         CrLfLines({"!|*", "!|1B000002001DU0200080F080700000C07000000", "!|#"}), 2, 17, "colour 72 is outside 0..15"},
        {"a shadow colour out of range", CrLfLines({"!|*", "!|1B00000201DU02000Z0F080700000C07000000", "!|#"}), 2, 19,
         "colour 35 is outside 0..15"},
        {"lower-case MegaNum", CrLfLines({"!|*", "!|c0f", "!|#"}), 2, 5, "\"0f\" is not a MegaNum"},
        {"a short field before the last", CrLfLines({"!|*", "!|o8W3M1|c0F", "!|#"}), 2, 8, "ends inside its x radius"},
        {"a last field short before a text", CrLfLines({"!|*", "!|1M0", "!|#"}), 2, 5, "ends inside its number"},
        {"a command of RIPscrip 2", CrLfLines({"!|*", "!|2P0A", "!|#"}), 2, 2, "|2P is not a RIPscrip 1.54 command"},
        {"a comment of RIPscrip 2", CrLfLines({"!|*", "!|!drawn by hand", "!|#"}), 2, 2, "|! is not a RIPscrip 1.54"},
        {"a command beginning with 0", CrLfLines({"!|*", "!|0104", "!|#"}), 2, 2, "|0 is not a RIPscrip 1.54"},
        {"a button of no width", CrLfLines({"!|*", "!|1B00000201DU0200080F080700000C07000000", "!|1U5K4G5K5F3400<>P<>p",
                                            "!|#"}),
         3, 2, "no width or height"},
        {"a button at 0,0 without a size in its style",
         CrLfLines({"!|*", "!|1B00000201DU0200080F080700000C07000000", "!|1U0A0A00003400<>P<>p", "!|#"}), 3, 2,
         "no width or height"},
        {"image corners swapped", CrLfLines({"!|*", "!|1C0N1A2D0J0", "!|#"}), 2, 2, "corners"},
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
        {"a button and no end of scene", CrLfLines({"!|*", "!|1M006Y5AAT661100000x", "!|c0F"}), 3, 2,
         "does not end with RIP_NO_MORE"},
        {"a continuation the file ends in", "!|*\r\n!|#|c0F\\\r\n", 2, 7, "ends inside a continued line"},
        {"an empty file", "", 1, 1, "no RIP commands"},
    };
}

TEST(RipFormat, BrokenFilesAreNamedWithLineAndColumn) {
    for (const FindingCase& c : BrokenFiles()) {
        SCOPED_TRACE(c.name);
        const RipScreen screen = ReadRipScreen(c.bytes);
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

TEST(RipFormat, MoreThan128MouseFieldsAreTooMany) {
    std::vector<std::string> lines = {"!|*"};
    for (int i = 0; i < 129; ++i) lines.push_back("!|1M006Y5AAT661100000x");
    lines.push_back("!|#");
    const RipScreen screen = ReadRipScreen(CrLfLines(lines));
    ASSERT_EQ(screen.findings.size(), 1u) << DescribedFindings("screen", screen.findings);
    EXPECT_EQ(screen.findings[0].at.line, 130);
    lines.erase(lines.begin() + 1);
    EXPECT_TRUE(ReadRipScreen(CrLfLines(lines)).findings.empty());
}
}  // namespace

namespace {
namespace fs = std::filesystem;

// RIPtermJS's sample folders (art from boards of the time, RIPscrip 2 files among them), beside
// the project's own folder or named by TOLVANE_RIP_SAMPLES; the project keeps no copy.
fs::path SampleFolders() {
    if (const char* named = std::getenv("TOLVANE_RIP_SAMPLES")) return named;
    for (const char* up : {"../shared/riptermjs/rips", "../../shared/riptermjs/rips"}) {
        const fs::path candidate = fs::path(TOLVANE_SOURCE_DIR) / up;
        if (fs::is_directory(candidate)) return candidate;
    }
    return {};
}

// The files whose faults are real, each with part of a refusal it must get; every other file
// passes (warnings allowed).
struct RefusedSample {
    std::string file;
    std::string expected;
};
const std::vector<RefusedSample> refusedSamples = {
    {"bugs/BD-GHETO.RIP", "RIP_GET_IMAGE (1C): the corners"},  // bottom above top
    {"bugs/DON.RIP", "a button of no width or height"},
    {"set1/BAKER.RIP", "|$ is not a RIPscrip 1.54 command"},
    {"set1/HOLLY.RIP", "|$ is not a RIPscrip 1.54 command"},
    {"set1/FIERO.RIP", "thickness 0 is outside 1..3"},
    {"set1/FRACTMTN.RIP", "leaves the 91 x 43 grid"},
    {"set1/STPATS95.RIP", "\"0g\" is not a MegaNum"},
    {"set2/K!LIGHT.RIP", "RIP_GET_IMAGE (1C): the corners"},
    {"set3/CHAPLIN.RIP", "|0 is not a RIPscrip 1.54 command"},
    {"test/C_WELL.RIP", "|! is not a RIPscrip 1.54 command"},
    {"test/F_FILL1.RIP", "|! is not a RIPscrip 1.54 command"},
    {"test/F_FILL2.RIP", "|! is not a RIPscrip 1.54 command"},
    {"test/TXT_VARS.RIP", "|! is not a RIPscrip 1.54 command"},
    {"test/TXT_WIN.RIP", "|! is not a RIPscrip 1.54 command"},
    {"v2.0/HARDMAIN.RIP", "|1w is not a RIPscrip 1.54 command"},
    {"v2.0/LGN3081.RIP", "|d is not a RIPscrip 1.54 command"},
};

TEST(RipFormat, ThePeriodSamplesPassSaveTheirRealFaults) {
    const fs::path folders = SampleFolders();
    if (folders.empty()) GTEST_SKIP() << "RIPtermJS's sample folders are not here; name them in TOLVANE_RIP_SAMPLES";
    std::vector<std::string> seen;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folders)) {
        std::string extension = entry.path().extension().string();
        std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::toupper(c); });
        if (!entry.is_regular_file() || extension != ".RIP") continue;
        const std::string name = fs::relative(entry.path(), folders).generic_string();
        seen.push_back(name);
        SCOPED_TRACE(name);
        const std::vector<RipFinding> findings = CheckScreen(FileContents(entry.path()), name, true);
        const auto refused = std::ranges::find(refusedSamples, name, &RefusedSample::file);
        if (refused == refusedSamples.end()) {
            EXPECT_FALSE(RefusesScreen(findings, true)) << DescribedFindings(name, findings);
            continue;
        }
        EXPECT_TRUE(std::ranges::any_of(findings, [&](const RipFinding& f) {
            return !f.warning && f.message.find(refused->expected) != std::string::npos;
        })) << "expected " << refused->expected << "\n"
            << DescribedFindings(name, findings);
    }
    EXPECT_GT(seen.size(), refusedSamples.size());
    for (const RefusedSample& refused : refusedSamples)
        EXPECT_THAT(seen, ::testing::Contains(refused.file)) << "a refused sample is missing";
}
}  // namespace
