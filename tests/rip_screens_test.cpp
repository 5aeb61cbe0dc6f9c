// The door's RIP screens, run through the project's RIPscrip checker, and the checker's own
// rejections of broken screens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/rip_checker.h"

namespace {
namespace fs = std::filesystem;

// Read in binary so the checker sees the line endings as they are stored. A file that cannot be
// opened gives an empty string here, not an error.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Exact names are tried before the tv prefix, and a name that matches nothing, such as page.rip,
// gets the Plain role. A new screen whose name starts with tv is checked as a chat screen without
// a change here.
RipScreenRole RoleOf(const std::string& name) {
    if (name == "tolvane.rip") return RipScreenRole::Menu;
    if (name == "sysop.rip") return RipScreenRole::Ignore;
    if (name.starts_with("tv")) return RipScreenRole::Chat;
    return RipScreenRole::Plain;
}

// The last line gets its CR LF too, so a case that needs other line endings has to spell out its
// bytes instead.
std::string Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// A small screen that passes as a menu; each broken case changes one thing in it.
const std::vector<std::string> validMenu = {
    "!|*",
    "!|w000N270O12",
    "!|c0F",
    "!|@5K2IMenu",
    "!|1B00000201DU0200080F080700000C07000000",
    "!|1U5K4GC75F3400<>Page<>p",
    "!|1B00000201DY0200080F080700000C07000000",
    "!|1U5K64C7733500<>Quit<>q",
    "Press p or q.",
    "!|#|#|#",
};

// The index counts from 0 in validMenu and is not range-checked: 1 is the text window, 2 the
// colour, 3 the title, 4 and 5 the style and button of Page, 6 and 7 those of Quit, 8 the plain
// text line. Adding or removing a line in validMenu shifts these, and the cases would then change
// a different line from the one they mean.
std::string MenuWith(std::size_t index, const std::string& line) {
    std::vector<std::string> lines = validMenu;
    lines[index] = line;
    return Lines(lines);
}

TEST(RipScreens, EveryShippedScreenPasses) {
    const fs::path demo = fs::path(TOLVANE_SOURCE_DIR) / "demo";
    std::vector<std::string> found;
    // The directory's order is unspecified, so the names are gathered here and compared without
    // order below.
    for (const fs::directory_entry& entry : fs::directory_iterator(demo)) {
        if (entry.path().extension() != ".rip") continue;
        const std::string name = entry.path().filename().string();
        found.push_back(name);
        const auto problems = CheckRipScreen(ReadBytes(entry.path()), RoleOf(name));
        EXPECT_TRUE(problems.empty()) << name << ":\n" << DescribeRipProblems(problems);
    }
    // Without this list an empty demo directory would pass, as the loop would have checked
    // nothing. It also makes a new or renamed .rip file fail until it is listed here.
    EXPECT_THAT(found, ::testing::UnorderedElementsAre("tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip",
                                                       "sysop.rip"));
}

// The control for the broken cases: if the base menu had a problem of its own, a case could be
// rejected for that and not for its change.
TEST(RipScreens, TheValidMenuOfTheseTestsPasses) {
    const auto problems = CheckRipScreen(Lines(validMenu), RipScreenRole::Menu);
    EXPECT_TRUE(problems.empty()) << DescribeRipProblems(problems);
}

struct BrokenScreen {
    std::string name;
    std::string bytes;
    RipScreenRole role;
    std::string expected;  // part of the message the checker must give
};

std::vector<BrokenScreen> BrokenScreens() {
    const std::string menu = Lines(validMenu);
    std::vector<std::string> long24(validMenu);
    // Ten lines and 14 more make 24, one over the limit of 23. The added line is a valid colour
    // command, so only the length is wrong.
    long24.insert(long24.begin() + 2, 14, "!|c0F");
    // MegaNum digits are base 36, with A as 10 and Z as 35: HS is 17 * 36 + 28 = 640, 9Q is 9 * 36
    // + 26 = 350 and the hotkey 74 is 7 * 36 + 4 = 256, each one past its limit. In the Page
    // button 34 is 112, the code of p, and 35 is 113, the code of q. Both bad text windows replace
    // the colour at index 2, so the good window stays ahead of them and the checker must look
    // beyond the first.
    return {
        {"stray digit in a button style", MenuWith(4, "!|1B000002001DU0200080F080700000C07000000"),
         RipScreenRole::Menu, "unexpected \"0\" after its 15 arguments"},
        {"a shadow colour out of range", MenuWith(4, "!|1B00000201DU02000Z0F080700000C07000000"),
         RipScreenRole::Menu, "colour 35 is outside 0..15"},
        {"lower-case MegaNum", MenuWith(2, "!|c0f"), RipScreenRole::Menu, "\"0f\" is not a MegaNum"},
        {"24 lines", Lines(long24), RipScreenRole::Menu, "24 lines, more than 23"},
        {"80 characters", MenuWith(3, "!|@5K2I" + std::string(73, 'M')), RipScreenRole::Menu,
         "80 characters, more than 79"},
        {"Ctrl-Z inside", menu.substr(0, 10) + "\x1a" + menu.substr(10), RipScreenRole::Menu, "Ctrl-Z"},
        {"line feeds without carriage returns", "!|*\n!|c0F\n!|#|#|#\n", RipScreenRole::Plain, "not CR LF"},
        {"no end-of-scene marks", Lines({"!|*", "!|c0F"}), RipScreenRole::Plain, "does not end with !|#|#|#"},
        {"only one end mark", Lines({"!|*", "!|#"}), RipScreenRole::Plain, "does not end with !|#|#|#"},
        {"no reset first", Lines({"!|c0F", "!|#|#|#"}), RipScreenRole::Plain, "does not start with *"},
        {"x past 639", Lines({"!|*", "!|B0000HS00", "!|#|#|#"}), RipScreenRole::Plain, "x 640 is outside 0..639"},
        {"y past 349", Lines({"!|*", "!|L0000009Q", "!|#|#|#"}), RipScreenRole::Plain, "y 350 is outside 0..349"},
        {"short argument", Lines({"!|*", "!|c0", "!|#|#|#"}), RipScreenRole::Plain, "the line ends inside its colour"},
        {"unknown command", Lines({"!|*", "!|1D", "!|#|#|#"}), RipScreenRole::Plain, "command 1D is not one"},
        {"hotkey past 255", MenuWith(5, "!|1U5K4GC75F7400<>Page<>p"), RipScreenRole::Menu, "hotkey 256"},
        {"corners swapped", MenuWith(5, "!|1UC74G5K5F3400<>Page<>p"), RipScreenRole::Menu, "corners"},
        {"button text without a host command", MenuWith(5, "!|1U5K4GC75F3400<>Page"), RipScreenRole::Menu,
         "not icon<>label<>host command"},
        {"unknown escape in text", MenuWith(3, "!|@5K2IMenu\\n"), RipScreenRole::Menu, "unknown escape"},
        {"upper-case host command on the menu", MenuWith(5, "!|1U5K4GC75F3400<>Page<>P"), RipScreenRole::Menu,
         "not exactly p and q"},
        {"hotkey not the host command's key", MenuWith(5, "!|1U5K4GC75F3500<>Page<>p"), RipScreenRole::Menu,
         "hotkey is not"},
        {"Quit without the reset flag", MenuWith(6, "!|1B00000201DU0200080F080700000C07000000"),
         RipScreenRole::Menu, "Quit button does not reset"},
        {"menu text window not at the bottom", MenuWith(2, "!|w0000270112"), RipScreenRole::Menu,
         "not the two bottom rows"},
        {"text window outside its grid", MenuWith(2, "!|w000N270P12"), RipScreenRole::Menu, "grid"},
        {"menu without words for text terminals", MenuWith(8, "!|c0F"), RipScreenRole::Menu, "no text line"},
        {"chat screen without a text window", Lines({"!|*", "!|c0F", "!|#|#|#"}), RipScreenRole::Chat,
         "no text window"},
        {"chat screen that switches the window off", Lines({"!|*", "!|w0306240M12", "!|w0000000000", "!|#|#|#"}),
         RipScreenRole::Chat, "no text window"},
        {"ignore screen region without clr", Lines({"!|*", "!|1M006O5WB36S1000000^M", "!|#|#|#"}),
         RipScreenRole::Ignore, "clr = 1"},
        {"button before any style", Lines({"!|*", "!|1U5K4GC75F3400<>Page<>p", "!|#|#|#"}), RipScreenRole::Plain,
         "before any 1B"},
        {"control character in a RIP line", Lines({"!|*", "!|c0F\x1b[0m", "!|#|#|#"}), RipScreenRole::Plain,
         "control character"},
        {"bad ANSI in a text line", Lines({"!|*", "hello\x1b[2J", "!|#|#|#"}), RipScreenRole::Plain,
         "control character"},
        {"an empty file", "", RipScreenRole::Plain, "no RIP commands"},
    };
}

TEST(RipScreens, BrokenScreensAreRejected) {
    for (const BrokenScreen& c : BrokenScreens()) {
        SCOPED_TRACE(c.name);
        const std::string described = DescribeRipProblems(CheckRipScreen(c.bytes, c.role));
        // A substring is enough, since one change can cause further problems that land in the same
        // text.
        EXPECT_THAT(described, ::testing::HasSubstr(c.expected));
    }
}
}  // namespace
