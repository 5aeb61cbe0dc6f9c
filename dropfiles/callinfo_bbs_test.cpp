/*
 * Feeds the CALLINFO.BBS reader a sample file with single lines changed or its end cut off, then
 * checks the global door state. Edits name their line by number, counted from 1.
 */
#include "support/drop_file_test.h"

namespace {
using CallinfoBbsTest = DoorTest;
const DropFileFormat callinfo{boardCallinfo, "CALLINFO.BBS", "callinfo_remote.bbs"};

TEST_F(CallinfoBbsTest, LineEdgeCases) {
    CheckEdits(callinfo, {
        {"color", {{6, "color"}}, [] { EXPECT_EQ(door.graphicsMode, 3); }},
        {"Color", {{6, "Color"}}, [] { EXPECT_EQ(door.graphicsMode, 3); }},
        {"COLOUR", {{6, "COLOUR"}}, [] { EXPECT_EQ(door.graphicsMode, 1); EXPECT_FALSE(door.userAnsi); }},
        {"MONO", {{6, "MONO"}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"COLOR with a blank", {{6, "COLOR "}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"remote", {{28, "remote"}}, [] { EXPECT_FALSE(door.localMode); }},
        {"LOCAL", {{28, "LOCAL"}}, [] { EXPECT_TRUE(door.localMode); }},
        {"COM0 still remote", {{29, "COM0"}}, [] { EXPECT_EQ(door.comPort, 0); EXPECT_FALSE(door.localMode); }},
        {"a port line too short", {{29, "CO"}}, [] { EXPECT_EQ(door.comPort, 0); }},
        {"speed with a blank", {{31, "2400 "}}, [] { EXPECT_EQ(door.baudRate, 0); }},
        {"three-part name", {{1, "Mary Ann Smith"}},
         [] { EXPECT_EQ(door.userFirstName, "MARY"); EXPECT_EQ(door.userLastName, "ANNSMITH"); }},
    });
}

TEST_F(CallinfoBbsTest, ShortFiles) {
    ReadLinesAs(callinfo, FirstLines(SampleLines(callinfo), 27));
    EXPECT_TRUE(door.localMode);
    EXPECT_EQ(door.graphicsMode, 3);
    EXPECT_EQ(door.comPort, 0);

    // Clears the previous reading, so a value below cannot be left over from the longer file.
    ResetEverything();
    ReadLinesAs(callinfo, FirstLines(SampleLines(callinfo), 5));
    EXPECT_EQ(door.graphicsMode, 1);
    EXPECT_EQ(door.minutesAllowed, 45);

    ResetEverything();
    ReadLinesAs(callinfo, FirstLines(SampleLines(callinfo), 4));
    EXPECT_EQ(door.minutesAllowed, 0);
    EXPECT_EQ(ScreenText(), "Opening file \"Callinfo.bbs\".");
}
}  // namespace
