/*
 * Checks the DOOR.SYS reader by changing single lines of a sample, or cutting the sample short,
 * and comparing the door state afterwards. Line numbers count from 1 and follow the reader's
 * skips. State is reset between cut files, because the door state is global.
 */
#include "support/drop_file_test.h"

namespace {
using DoorSysTest = DoorTest;
const DropFileFormat doorSys{boardDoorSys, "DOOR.SYS", "door_sys_remote.sys"};

TEST_F(DoorSysTest, LineEdgeCases) {
    // Numbers are read as 32 bits and then narrowed: 65536 keeps 0 as security level, and 65535
    // minutes become -1. A trailing blank spoils a number, so "19200 " gives speed 0, yet the
    // caller stays remote because only the port decides that here.
    CheckEdits(doorSys, {
        {"COM0: is local", {{1, "COM0:"}}, [] { EXPECT_EQ(door.comPort, 0); EXPECT_TRUE(door.localMode); }},
        {"COM2 without colon", {{1, "COM2"}}, [] { EXPECT_EQ(door.comPort, 2); EXPECT_FALSE(door.localMode); }},
        {"COM10: reads 1: and so no number",
         {{1, "COM10:"}},
         [] { EXPECT_EQ(door.comPort, 0); EXPECT_TRUE(door.localMode); }},
        {"empty port line", {{1, ""}}, [] { EXPECT_EQ(door.comPort, 0); EXPECT_TRUE(door.localMode); }},
        {"speed above 16 bits kept whole", {{5, "115200"}}, [] { EXPECT_EQ(door.baudRate, 115200); }},
        {"speed with a trailing blank reads 0, still remote",
         {{5, "19200 "}},
         [] { EXPECT_EQ(door.baudRate, 0); EXPECT_FALSE(door.localMode); }},
        {"three-part name", {{10, "John Q Public"}},
         [] { EXPECT_EQ(door.userFirstName, "JOHN"); EXPECT_EQ(door.userLastName, "QPUBLIC"); }},
        {"security level low 16 bits", {{15, "65536"}}, [] { EXPECT_EQ(door.securityLevel, 0); }},
        {"negative minutes stay", {{19, "-10"}}, [] { EXPECT_EQ(door.minutesAllowed, -10); }},
        {"minutes low 16 bits, signed", {{19, "65535"}}, [] { EXPECT_EQ(door.minutesAllowed, -1); }},
        {"gr in lower case is plain", {{20, "gr"}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"GR with a blank is plain", {{20, "GR "}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"NG is plain", {{20, "NG"}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"RIP before any probe", {{20, "RIP"}}, [] { EXPECT_EQ(door.graphicsMode, 5); EXPECT_TRUE(door.userAnsi); }},
    });
}

TEST_F(DoorSysTest, ShortFilesLeaveTheMissingLinesEmpty) {
    const struct {
        std::size_t lines;
        std::uint8_t graphics;
        std::int16_t minutes;
        const char* first;
    } cases[] = {
        {19, 1, 45, "MARY"}, {18, 1, 0, "MARY"}, {9, 1, 0, ""}, {0, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ResetEverything();
        ReadLinesAs(doorSys, FirstLines(SampleLines(doorSys), c.lines));
        EXPECT_EQ(door.graphicsMode, c.graphics);
        EXPECT_EQ(door.minutesAllowed, c.minutes);
        EXPECT_EQ(door.userFirstName, c.first);
        EXPECT_EQ(door.localMode, c.lines == 0);
    }
}
}  // namespace
