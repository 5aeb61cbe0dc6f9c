#include "platform/base/host_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The same letters as a board writes them in either encoding, and how the host shows them. The
// expected UTF-8 is spelt out byte by byte, not taken from the table under test.
struct LetterCase {
    const char* name;
    std::string cp437;
    std::string utf8;
};
const LetterCase letterCases[] = {
    {"German", "Gr\x81\xE1" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    {"French", "caf\x82 na\x8Bve", "caf\xC3\xA9 na\xC3\xAFve"},
    {"the first letters of the upper half", "\x80\x9A\x9F", "\xC3\x87\xC3\x9C\xC6\x92"},
    {"box drawing and blocks", "\xC9\xCD\xBB\xDB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x96\x88"},
    {"Greek and signs", "\xE0\xE3\xF1\xF8", "\xCE\xB1\xCF\x80\xC2\xB1\xC2\xB0"},
};

TEST(HostText, ThePcsLettersAreUtf8OnTheHostAndABoardsUtf8IsTheSameLetters) {
    for (const LetterCase& c : letterCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostText(c.cp437), c.utf8);
        EXPECT_EQ(PcTextFromBoardText(c.utf8), c.cp437) << "recognised as UTF-8";
        EXPECT_EQ(PcTextFromBoardText(c.cp437), c.cp437) << "the PC's text is kept";
        EXPECT_EQ(HostTextWidth(c.utf8), c.cp437.size()) << "one column a letter";
    }
}

// Every byte of the upper half leaves the door as one character and comes back as that byte.
TEST(HostText, EachUpperHalfByteSurvivesTheWayToTheHostAndBack) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string pc(1, static_cast<char>(byte));
        const std::string host = HostText(pc);
        EXPECT_EQ(HostTextWidth(host), 1u) << byte;
        EXPECT_EQ(HostSafeText(host), host) << byte;
        EXPECT_EQ(PcTextFromBoardText(host), pc) << byte;
    }
}

// No control code of either range reaches a host terminal from a name: the PC's 0x80..0x9F are
// letters, the host's C1 controls (as UTF-8 or raw) and broken UTF-8 are '?'.
TEST(HostText, ControlCodesOfBothRangesAreQuestionMarks) {
    EXPECT_EQ(HostText("a\x1b[2J\x07\r\n\x7f" "b"), "a?[2J????b");
    EXPECT_EQ(HostText("\x9b" "2J"), "\xC2\xA2" "2J") << "the PC's 0x9B is a cent sign, not CSI";
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } hostCases[] = {
        {"ESC, BEL, a line end and DEL", "a\x1b[2J\x07\r\n\x7f" "b", "a?[2J????b"},
        {"a raw C1 CSI", "\x9b" "2J", "?2J"},
        {"C1 controls in UTF-8", "\xC2\x9B\xC2\x85", "??"},
        {"broken, overlong and surrogate UTF-8", "\xC3" "x\xE0\x81\x81\xED\xA0\x80", "?x??????"},
        {"well-formed UTF-8 is kept", "J\xC3\xBCrgen \xE2\x82\xAC", "J\xC3\xBCrgen \xE2\x82\xAC"},
    };
    for (const auto& c : hostCases) EXPECT_EQ(HostSafeText(c.text), c.shown) << c.name;
}

TEST(HostText, LettersTheSetLacksAndPaddingByColumns) {
    EXPECT_EQ(PcTextFromBoardText("\xC5\x81ukasz \xE2\x82\xAC"), "?ukasz ?");
    EXPECT_EQ(HostTextPadded("J\xC3\xBCrgen", 8), "J\xC3\xBCrgen  ");
    EXPECT_EQ(HostTextPadded("longer than", 4), "longer than");
}
}  // namespace
