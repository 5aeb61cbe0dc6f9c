// The sysop's view of a screen as it plays: a scene's words come before the text that follows
// them, however the RIP line began and whatever byte comes next.
#include "runtime/rip_local_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/text_screen.h"
#include "support/door_test.h"

namespace {
struct RipLocalViewTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        SetWindow(1, 1, screenColumns, screenLines - 1);
    }
    // Plays the bytes as one complete file through a new view, Finish included, then reads the top
    // rows of the screen.
    static std::vector<std::string> Shown(const std::string& bytes, int rows) {
        RipLocalView view;
        for (char c : bytes) view.Feed(static_cast<std::uint8_t>(c));
        view.Finish();
        std::vector<std::string> shown;
        for (int row = 1; row <= rows; ++row) shown.push_back(ScreenRowText(row));
        return shown;
    }
};

// No scene here is closed by its own end, so the words wait until the next text. After "plain "
// the cursor is not in column 1, so the words start on a row of their own. The "!" of "!x" could
// begin another RIP line until the x rules that out, and the words must still come before both
// characters.
TEST_F(RipLocalViewTest, ASceneWithoutItsEndShowsItsWordsBeforeTheTextAfterIt) {
    struct Case {
        std::string name, bytes;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"a line at the margin, then text", "!|@0A0AWords\r\nafter\r\n", {"Words", "after", ""}},
        {"begun by Ctrl-A after text", "plain \x01|@0A0AWords\r\nafter\r\n", {"plain", "Words", "after"}},
        {"begun by Ctrl-B, ended by LF alone", "plain \x02|@0A0AWords\nafter\r\n", {"plain", "Words", "after"}},
        {"begun by Ctrl-A, then a line at the margin", "plain \x01|@0A0AOne\r\n!|@0A0BTwo\r\nafter\r\n",
         {"plain", "One", "Two"}},
        {"a lone ! after the scene", "!|@0A0AWords\r\n!x\r\n", {"Words", "!x", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are read from the top, so each case needs a fresh screen and its window set again.
        ResetEverything();
        SetWindow(1, 1, screenColumns, screenLines - 1);
        EXPECT_EQ(Shown(c.bytes, static_cast<int>(c.rows.size())), c.rows);
    }
}
}  // namespace
