#include "support/drop_file_test.h"

namespace {
using DorinfoTest = DoorTest;
const DropFileFormat dorinfo{boardQuick, "DORINFO1.DEF", "dorinfo_remote.def"};

TEST_F(DorinfoTest, PortLine) {
    const struct {
        const char* line;
        std::uint8_t port;
        bool local;
    } cases[] = {
        {"COM1", 1, false}, {"COM0", 0, true}, {"COM9", 9, false}, {"COM", 0, true},
        {"", 0, true},      {"COM12", 1, false},  // only the fourth character counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ResetEverything();
        ReadLinesAs(dorinfo, Edited(SampleLines(dorinfo), {{4, c.line}}));
        EXPECT_EQ(door.comPort, c.port);
        EXPECT_EQ(door.localMode, c.local);
    }
}

TEST_F(DorinfoTest, SpeedLine) {
    // "LOCALBAUD" loses its last letter before "BAUD" and becomes "LOCA", which still counts as
    // local. Without "BAUD" no speed is found at all, so "2400" gives 0 and a local caller.
    const struct {
        const char* line;
        std::int32_t speed;
        bool local;
    } cases[] = {
        {"2400 BAUD,N,8,1", 2400, false},
        {"19200 BAUD,N,8,1", 19200, false},
        {" 9600 BAUD", 9600, false},
        {"38400 baud,n,8,1", 38400, false},
        {"0 BAUD", 0, true},
        {"LOCAL", 0, true},
        {"LOCAL BAUD", 0, true},
        {"LOCALBAUD", 0, true},
        {"2400BAUD", 240, false},  // the character in front of BAUD always goes
        {"2400", 0, true},
        {"BAUD", 0, true},
        {"", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ResetEverything();
        ReadLinesAs(dorinfo, Edited(SampleLines(dorinfo), {{5, c.line}}));
        EXPECT_EQ(door.baudRate, c.speed);
        EXPECT_EQ(door.localMode, c.local);
    }
}

TEST_F(DorinfoTest, GraphicsValueIsRaisedOnceAndOnceMoreWithColor1) {
    // The sum is kept in 8 bits: 255 + 1 wraps to 0, and with color1 to 1. Text that is no number
    // counts as 0.
    const struct {
        const char* line;
        std::uint8_t plain;
        std::uint8_t withColor1;
    } cases[] = {
        {"0", 1, 2}, {"", 1, 2}, {"X", 1, 2}, {"1", 2, 3}, {" 1 ", 2, 3}, {"2", 3, 4}, {"3", 4, 5}, {"255", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (const bool color1 : {false, true}) {
            ResetEverything();
            door.color1 = color1;
            ReadLinesAs(dorinfo, Edited(SampleLines(dorinfo), {{10, c.line}}));
            EXPECT_EQ(door.graphicsMode, color1 ? c.withColor1 : c.plain);
        }
    }
}

TEST_F(DorinfoTest, NamesAndNumbersAsRead) {
    // Names keep their blanks and are cut to 30 characters, while numbers lose blanks on both
    // sides.
    ReadLinesAs(dorinfo,
                Edited(SampleLines(dorinfo), {{7, " ann "}, {8, std::string(40, 'w')}, {11, "  30  "}, {12, " 45 "}}));
    EXPECT_EQ(door.userFirstName, " ANN ");
    EXPECT_EQ(door.userLastName, std::string(30, 'W'));
    EXPECT_EQ(door.securityLevel, 30);
    EXPECT_EQ(door.minutesAllowed, 45);
}

TEST_F(DorinfoTest, TheNodeNamesTheFile) {
    WriteTestFile("DORINFO12.DEF", FixtureBytes("dorinfo_remote.def"));
    UseBoard(boardQuick);
    door.nodeNumber = 12;
    ASSERT_EQ(ReadDropFileAsProgram(), 0);
    EXPECT_EQ(door.userFirstName, "MARY");
    EXPECT_EQ(ScreenText(), "");  // nothing is written before the open

    ResetEverything();
    UseBoard(boardQuick);
    // Node 0 must still be 0 when the file name is built; it is raised to 1 only after the reader
    // has finished.
    door.nodeNumber = 0;
    WriteTestFile("DORINFO0.DEF", FixtureBytes("dorinfo_local.def"));
    ASSERT_EQ(ReadDropFileAsProgram(), 0);
    EXPECT_EQ(door.userFirstName, "DANA");
    EXPECT_EQ(door.nodeNumber, 1);
}

TEST_F(DorinfoTest, ShortFiles) {
    // The port is good here, but the missing speed line reads as 0, and that alone makes the
    // caller local.
    ReadLinesAs(dorinfo, FirstLines(SampleLines(dorinfo), 4));
    EXPECT_EQ(door.comPort, 2);
    EXPECT_EQ(door.baudRate, 0);
    EXPECT_TRUE(door.localMode);

    ResetEverything();
    ReadLinesAs(dorinfo, FirstLines(SampleLines(dorinfo), 11));
    EXPECT_FALSE(door.localMode);
    EXPECT_EQ(door.securityLevel, 30);
    EXPECT_EQ(door.minutesAllowed, 0);
}
}  // namespace
