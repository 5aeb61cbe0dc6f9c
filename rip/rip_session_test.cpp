// Reading a session as a strict RIP terminal does, from small streams that show each fault.
#include "rip/rip_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rip/screen_check.h"
#include "support/rip_test.h"

namespace {
// A menu that sets thick lines and leaves a Quit button live; lines 1 to 12 of every stream.
const std::string menu = CrLfLines({
    "",
    "!|*",
    "!|w000N270O12",
    "!|W00",
    "!|=00000003",
    "!|c0F",
    "!|R0000HR8W",
    "!|Y00000100",
    "!|1B00000201DY0200080F080700000C07000000",
    "!|1U4G5ADB6E3500<>Quit<>q",
    "!|#|#|#",
});

// One finding must match all three, and part may be any stretch of its message.
bool Has(const RipSession& session, int line, int column, const std::string& part) {
    for (const RipFinding& f : session.findings)
        if (f.at.line == line && f.at.column == column && f.message.find(part) != std::string::npos) return true;
    return false;
}

TEST(RipSession, ScreensThatResetWhatTheyUseFollowEachOtherCleanly) {
    // The empty first string ends the line that the colour codes began, so the next !|* stands at
    // the left margin.
    const RipSession session = ReadRipSession(menu + "\x1b[0m\x1b[30m" +
                                              CrLfLines({"", "!|*", "!|w0306240M12", "!|W00", "!|=00000001", "!|c07",
                                                     "!|R0G24HB95", "!|#|#|#"}) +
                                              "\x1b[2J\x1b[1;35mhello\r\n");
    // The rectangle needs colour, write mode and line style, and this screen sets all three after
    // its reset.
    EXPECT_TRUE(session.findings.empty()) << DescribedFindings("session", session.findings);
    ASSERT_EQ(session.scenes.size(), 2u);
    EXPECT_THAT(session.scenes[0].liveHostCommands, ::testing::ElementsAre("q"));
    const RipSessionScene& chat = session.scenes[1];
    EXPECT_TRUE(chat.startsWithReset);
    EXPECT_TRUE(chat.ended);
    // The reset killed the menu's Quit button.
    EXPECT_TRUE(chat.liveHostCommands.empty());
    EXPECT_TRUE(chat.textWindowSet);
    // From w0306240M12 in base 36: 24 is 2 * 36 + 4 = 76 and 0M is 22; wrap and font size are
    // single digits.
    EXPECT_THAT(chat.textWindow, ::testing::ElementsAre(3u, 6u, 76u, 22u, 1u, 2u));
    EXPECT_TRUE(chat.lineStyleSet);
    EXPECT_EQ(chat.lineThickness, 1u);
}

TEST(RipSession, AScreenRightAfterTheFlowsColourCodesIsShownAsTextAndItsResetNeverRuns) {
    // Line 12 is the next screen's first line, right after the colour codes.
    const RipSession session =
        ReadRipSession(menu + "\x1b[30m" + CrLfLines({"!|*", "!|c0F", "!|@0A0AText", "!|#|#|#"}));
    // The five bytes of ESC[30m push the ! to column 6.
    EXPECT_TRUE(Has(session, 12, 6, "RIP commands after \"ESC[30m\" on the same line")) << DescribedFindings("session", session.findings);
    // Positions name the |, so column 2 after a ! at the margin. The colour command opens the
    // scene in place of the lost reset.
    EXPECT_TRUE(Has(session, 13, 2, "does not start with a reset")) << DescribedFindings("session", session.findings);
    EXPECT_TRUE(Has(session, 15, 2, "the button \"Quit\" of an earlier scene is still live here: a click there sends \"q\""))
        << DescribedFindings("session", session.findings);
    ASSERT_EQ(session.scenes.size(), 2u);
    EXPECT_FALSE(session.scenes[1].startsWithReset);
    // With no reset run, the menu's q is still in the live list.
    EXPECT_THAT(session.scenes[1].liveHostCommands, ::testing::ElementsAre("q"));
}

TEST(RipSession, DrawingStateFromBeforeTheResetIsFound) {
    const RipSession session =
        ReadRipSession(menu + "\x1b[30m" + CrLfLines({"", "!|*", "!|w0306240M12", "!|c07", "!|R0G24HB95", "!|#|#|#"}));
    // The rectangle on line 16 is drawn with the menu's write mode and three-pixel lines.
    EXPECT_TRUE(Has(session, 16, 2, "RIP_RECTANGLE draws with the write mode, line style and thickness left from "
                                    "before the last reset"))
        << DescribedFindings("session", session.findings);
    // Both missing states share one finding, and the reset has removed the Quit button, so nothing
    // else is reported.
    EXPECT_EQ(session.findings.size(), 1u) << DescribedFindings("session", session.findings);
    ASSERT_EQ(session.scenes.size(), 2u);
    EXPECT_FALSE(session.scenes[1].lineStyleSet);
    // The reset does not restore the thickness, so the menu's 3 is carried over.
    EXPECT_EQ(session.scenes[1].lineThickness, 3u);
}

TEST(RipSession, AScreenWithoutItsEndIsNamed) {
    const RipSession session = ReadRipSession(CrLfLines({"", "!|*", "!|w0306240M12"}));
    EXPECT_TRUE(Has(session, 2, 2, "never ends with RIP_NO_MORE")) << DescribedFindings("session", session.findings);
    ASSERT_EQ(session.scenes.size(), 1u);
    EXPECT_FALSE(session.scenes[0].ended);
}
}  // namespace

namespace {
TEST(RipSession, ClearingBeforeTheResetStillStartsTheSceneWithIt) {
    for (const char* start : {"!|1K|*", "!|1K", "!|E|e|*"}) {
        SCOPED_TRACE(start);
        const bool resets = std::string(start).ends_with("*");
        const RipSession session =
            ReadRipSession(menu + "\x1b[30m" + CrLfLines({"", start, "!|W00|c0F|=00000001|R0G24HB95", "!|#|#|#"}));
        ASSERT_EQ(session.scenes.size(), 2u);
        EXPECT_EQ(session.scenes[1].startsWithReset, resets);
        EXPECT_EQ(Has(session, 14, 2, "does not start with a reset"), !resets)
            << DescribedFindings("session", session.findings);
        EXPECT_TRUE(session.scenes[1].liveHostCommands.empty()) << "the scene's clearing killed the menu's buttons";
    }
}
}  // namespace

namespace {
// A button of a style without the mouse flag is how a screen draws a bevelled panel: it is no
// mouse field, so it is neither live at the scene's end nor a ghost in the next.
TEST(RipSession, ButtonsThatOnlyDrawAreNotLive) {
    const std::string panel = CrLfLines({"", "!|*", "!|Y00000100|w000N270O12", "!|1B00000200LK0300000F080700000007000000",
                                         "!|1U140MGN8C0000<><>", "!|1U140MGN8C0000<>Sign<>x", "!|#|#|#"});
    const RipSession session = ReadRipSession(panel + "\x1b[30m" + CrLfLines({"", "!|1K", "!|#|#|#"}));
    EXPECT_TRUE(session.findings.empty()) << DescribedFindings("session", session.findings);
    ASSERT_EQ(session.scenes.size(), 2u);
    EXPECT_TRUE(session.scenes[0].liveHostCommands.empty());
}
}  // namespace
