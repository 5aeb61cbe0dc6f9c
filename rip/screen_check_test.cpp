// `tolvane --check-screen`: what a sysop sees for their own screens, and the exit codes.
#include "rip/screen_check.h"
#include "support/rip_test.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Gives a test a directory of its own and runs the command in-process, with its standard output
// caught as a string.
struct ScreenCheckCommand : ::testing::Test {
    fs::path scratch;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tolvane-check-XXXXXX").string();
        // mkdtemp writes the unique name over the X's, so it needs the string's own writable
        // buffer.
        scratch = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        std::error_code ignored;
        // With the error code argument a failed clean-up does not throw out of TearDown.
        fs::remove_all(scratch, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps CR LF and control codes as given; the temporary stream closes at the
        // end of the statement, so the file is complete before its path is used.
        std::ofstream(scratch / name, std::ios::binary) << bytes;
        return (scratch / name).string();
    }
    struct Result {
        int exitCode;
        std::string out;
    };
    // The arguments come by value because argv needs writable char pointers; they point into these
    // strings, which live until the command returns.
    Result Run(std::vector<std::string> arguments) const {
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        const int exitCode = RunScreenCheck(static_cast<int>(argv.size()), argv.data());
        return {exitCode, ::testing::internal::GetCapturedStdout()};
    }
};

// The menu as first shipped: valid RIPscrip, but its first line is a RIP line and its text line
// carries colour codes.
const std::string firstMenu =
    "!|*\r\n!|w000N270O12\r\n!|1B00000201DU0200080F080700000C07000000\r\n!|1U5K4GC75F3400<>Page<>p\r\n"
    "!|1B00000201DY0200080F080700000C07000000\r\n!|1U5K64C7733500<>Quit<>q\r\n"
    "\x1b[1;36mPress p or q.\x1b[0;30m\r\n!|#|#|#\r\n";

// The file keeps the name tolvane.rip in the scratch directory, since the name decides which part
// the door's half checks it as.
TEST_F(ScreenCheckCommand, AShippedScreenPasses) {
    const std::string menu = Write("tolvane.rip", FileContents(fs::path(TOLVANE_SOURCE_DIR) / "demo" / "tolvane.rip"));
    const Result r = Run({menu});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, menu + ": valid RIPscrip 1.54 within the door's limits\n");
}

TEST_F(ScreenCheckCommand, FindingsNameFileLineColumnAndHalf) {
    const std::string menu = Write("TOLVANE.RIP", firstMenu);
    const Result r = Run({menu});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              menu + ":1:1: door: the screen's first line is a RIP line: the door sends colour codes right before a "
                     "screen, so it would not start at the left margin; begin the file with an empty line (CR LF)\n" +
                  menu + ":4:2: door: RIP_BUTTON draws with the font that the screen before left: set it after the "
                         "reset\n" +
                  menu + ":7:1: door: an ANSI sequence in a text line: RIP terminals without ANSI in the text window "
                         "show it as characters\n");

    // All three findings were the door's, so the same bytes pass when only the format is checked.
    const Result formatOnly = Run({"--format", menu});
    EXPECT_EQ(formatOnly.exitCode, 0);
    EXPECT_EQ(formatOnly.out, menu + ": valid RIPscrip 1.54\n");
}

TEST_F(ScreenCheckCommand, ControlCodesQuotedFromTheFileAreSpeltOut) {
    // A colour that is an escape sequence, a button's corner that is a Ctrl-Z: the findings quote
    // them, and the sysop's terminal must get words, not the codes.
    const std::string art = Write("art.rip", "!|*\r\n!|c\x1b]0;owned\x07\r\n!|1U\x1a\r\n!|#\r\n");
    const Result r = Run({"--format", art});
    EXPECT_EQ(r.exitCode, 1);
    // The whole output is searched, so a raw code in any of the findings fails the test.
    EXPECT_EQ(r.out.find_first_of("\x1b\x07\x1a"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("colour \"ESC\" is not a MegaNum"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"^Z\" is not a MegaNum"), std::string::npos) << r.out;
}

// Four files, three of them unreadable in different ways: missing, a directory, and one byte over
// the limit. The finding in the second file must not turn the 2 into a 1. Its colour 0G is 0 * 36
// + 16 = 16, one above the highest, and stands at column 4 behind "!|c".
TEST_F(ScreenCheckCommand, AFileThatCannotBeReadGivesTwoAndTheOthersAreStillChecked) {
    const std::string broken = Write("art.rip", "!|*\r\n!|c0G\r\n!|#\r\n");
    const std::string big = Write("big.rip", std::string((1 << 20) + 1, 'x'));
    const Result r = Run({"--format", (scratch / "missing.rip").string(), broken, scratch.string(), big});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, (scratch / "missing.rip").string() + ": cannot be opened\n" + broken +
                         ":2:4: format: RIP_COLOR (c): colour 16 is outside 0..15\n" + scratch.string() +
                         ": cannot be opened\n" + big + ": is larger than 1 MiB, too large for a screen\n");

    // The switch alone names no file, so the usage text appears and the code is 2, not a pass.
    const Result none = Run({"--format"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.out.find("Usage: tolvane --check-screen [--format] FILE..."), std::string::npos);
}
}  // namespace
