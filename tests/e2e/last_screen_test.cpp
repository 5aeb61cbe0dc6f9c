// A door's last screen stays readable after it ends, as a DOS program's did, also on a terminal
// whose alternate screen takes the door's drawing away.
#include <gtest/gtest.h>

#include <string>

#include "support/pty_sysop.h"
#include "support/scratch_directory.h"

namespace {
TEST(LastScreen, AMissingControlFileIsStillReportedAfterTheDoorEnds) {
    ScratchDirectory empty;
    PtySysop sysop({{TOLVANE_BINARY}, {"TERM=xterm-256color"}, empty.Path(), {}});
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_EQ(sysop.ExitCode(), 1);
    EXPECT_FALSE(sysop.AlternateScreen());
    EXPECT_EQ(sysop.RowText(1), "ERROR: Configuration file, tolvane.ctl, is missing!") << sysop.ScreenText();
}
}  // namespace
