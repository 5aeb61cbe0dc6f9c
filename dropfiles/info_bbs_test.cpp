/*
 * Runs the INFO.BBS reader on a sample file with single lines replaced or the end cut off, and
 * checks door afterwards. Lines are numbered from 1, as in the file.
 */
#include "support/drop_file_test.h"

namespace {
using InfoBbsTest = DoorTest;
const DropFileFormat infoBbs{boardPhoenix, "INFO.BBS", "info_remote.bbs"};

TEST_F(InfoBbsTest, LineEdgeCases) {
    CheckEdits(infoBbs, {
        {"JOHN SMITH", {{1, "JOHN SMITH"}},
         [] { EXPECT_EQ(door.userFirstName, "JOHN"); EXPECT_EQ(door.userLastName, "SMITH"); }},
        {"four words", {{1, "ANNA MARIA DE SOUZA"}},
         [] { EXPECT_EQ(door.userFirstName, "ANNA"); EXPECT_EQ(door.userLastName, "MARIADESOUZA"); }},
        {"only 25 characters count", {{1, std::string(30, 'Q')}},
         [] { EXPECT_EQ(door.userFirstName, std::string(25, 'Q')); EXPECT_EQ(door.userLastName, ""); }},
        {"a NUL separates", {{1, std::string("ANN\0LEE", 7)}},
         [] { EXPECT_EQ(door.userFirstName, "ANN"); EXPECT_EQ(door.userLastName, "LEE"); }},
        {"true", {{5, "true"}}, [] { EXPECT_TRUE(door.localMode); }},
        {"True", {{5, "True"}}, [] { EXPECT_TRUE(door.localMode); }},
        {"FALSE", {{5, "FALSE"}}, [] { EXPECT_FALSE(door.localMode); }},
        {"ANSI TRUE", {{8, "TRUE"}}, [] { EXPECT_EQ(door.graphicsMode, 3); EXPECT_TRUE(door.userAnsi); }},
        {"ANSI true is plain", {{8, "true"}}, [] { EXPECT_EQ(door.graphicsMode, 1); EXPECT_FALSE(door.userAnsi); }},
        {"speed 38400", {{2, "38400"}}, [] { EXPECT_EQ(door.baudRate, 38400); }},
        {"speed with a blank, local mode from line 5 only", {{2, "2400 "}},
         [] { EXPECT_EQ(door.baudRate, 0); EXPECT_FALSE(door.localMode); }},
    });
}

TEST_F(InfoBbsTest, ShortFiles) {
    // Seven lines end just before the graphics line, which then reads as empty and gives plain
    // text.
    ReadLinesAs(infoBbs, Edited(FirstLines(SampleLines(infoBbs), 7), {{5, "TRUE"}}));
    EXPECT_EQ(door.graphicsMode, 1);
    EXPECT_TRUE(door.localMode);
    EXPECT_EQ(door.minutesAllowed, 45);

    ResetEverything();
    ReadLinesAs(infoBbs, FirstLines(SampleLines(infoBbs), 6));
    EXPECT_EQ(door.minutesAllowed, 0);
    EXPECT_FALSE(door.localMode);
    EXPECT_EQ(ScreenText(), "Opening file \"info.bbs\"");
}
}  // namespace
