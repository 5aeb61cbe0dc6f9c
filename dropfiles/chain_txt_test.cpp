/*
 * Feeds the chain.txt reader edited or shortened copies of a sample file and checks the global
 * door state. Line numbers in the edits count from 1: 14 is the ANSI flag, 15 the remote flag, 16
 * the seconds left.
 */
#include "support/drop_file_test.h"

namespace {
using ChainTxtTest = DoorTest;
const DropFileFormat chainTxt{boardWwiv, "chain.txt", "chain_remote.txt"};

// With a decimal point the seconds lose the three characters before the last; without one they
// are a plain count, as boards write them today.
TEST_F(ChainTxtTest, SecondsLeftWithOrWithoutADecimalPoint) {
    // Plain counts are divided in 32 bits, so "50000" gives 833, while the decimal form is cut to
    // 16 bits first: 20864 / 60 is 347. "54OO" ends in letters, is no number and reads 0.
    const struct {
        const char* line;
        std::int16_t minutes;
    } cases[] = {
        {"3600.00", 60}, {"  900.00", 15}, {"1234.56", 20},  // read as 1236
        {"5400.00 ", 0},  // the blank is the last character: "5400" + " " reads 0
        {"86400.00", 347},  // 86400 seconds keep their low 16 bits: 20864
        {"5400", 90},    {" 5400", 90},    {"90", 1},  {"59", 0}, {"5", 0}, {"", 0},
        {"50000", 833},  {"-60", 0},       {"54OO", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ResetEverything();
        ReadLinesAs(chainTxt, Edited(SampleLines(chainTxt), {{16, c.line}}));
        EXPECT_EQ(door.minutesAllowed, c.minutes);
    }
}

TEST_F(ChainTxtTest, FlagLinesCompareExactly) {
    const struct {
        const char* ansi;
        const char* remote;
        std::uint8_t graphics;
        bool local;
    } cases[] = {
        {"0", "1", 1, false}, {"1", "0", 3, true}, {" 0", "0 ", 3, false}, {"0 ", " 0", 3, false}, {"", "", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ansi) + "|" + c.remote);
        ResetEverything();
        ReadLinesAs(chainTxt, Edited(SampleLines(chainTxt), {{14, c.ansi}, {15, c.remote}}));
        EXPECT_EQ(door.graphicsMode, c.graphics);
        EXPECT_EQ(door.userAnsi, c.graphics == 3);
        EXPECT_EQ(door.localMode, c.local);
    }
}

TEST_F(ChainTxtTest, BoardAndSysopNamesComeFromTheFile) {
    ReadLinesAs(chainTxt, Edited(SampleLines(chainTxt), {{2, "THE DARK KNIGHT"}, {23, "Jane Doe"}}));
    EXPECT_EQ(door.userFirstName, "THE");
    // The parts after the first are joined without their blank.
    EXPECT_EQ(door.userLastName, "DARKKNIGHT");
    EXPECT_EQ(door.bbsName, "Harbor Falls BBS");
    EXPECT_EQ(door.sysopFirstName, "Jane");  // only the caller's names are upper-cased
    EXPECT_EQ(door.sysopLastName, "Doe");
    EXPECT_EQ(ScreenText(), "Opening file \"Chain.txt\"");
}

TEST_F(ChainTxtTest, LocalFlagWinsOverAPortAndSpeedsKeep16Bits) {
    ReadLinesAs(chainTxt, Edited(SampleLines(chainTxt), {{15, "0"}, {20, "115200"}, {21, "300"}}));
    EXPECT_TRUE(door.localMode);
    // 115200 keeps its low 16 bits, 49664; port 300 keeps 8 bits, 300 - 256 = 44.
    EXPECT_EQ(door.baudRate, 115200 & 0xFFFF);
    EXPECT_EQ(door.comPort, 44);
}

TEST_F(ChainTxtTest, ShortFile) {
    // Set beforehand to show that a missing line empties the name and does not leave the old one.
    door.bbsName = "Old name";
    ReadLinesAs(chainTxt, FirstLines(SampleLines(chainTxt), 13));
    EXPECT_EQ(door.graphicsMode, 3);
    EXPECT_FALSE(door.localMode);
    EXPECT_EQ(door.minutesAllowed, 0);
    EXPECT_EQ(door.securityLevel, 30);
    EXPECT_TRUE(door.bbsName.empty());
    EXPECT_TRUE(door.sysopFirstName.empty());
    EXPECT_TRUE(door.sysopLastName.empty());
}
}  // namespace
