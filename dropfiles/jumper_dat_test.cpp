/*
 * Runs the JUMPER.DAT reader on a sample file with lines replaced or cut off, always through
 * ReadJumperWith, and checks door afterwards.
 */
#include "support/drop_file_test.h"

namespace {
using JumperDatTest = DoorTest;
const DropFileFormat jumper{boardTwoAm, "JUMPER.DAT", "jumper_remote.dat"};

void ReadJumperWith(const Lines& lines) {
    door.securityLevel = 77;  // the reader always leaves 0
    ReadLinesAs(jumper, lines);
}

TEST_F(JumperDatTest, GraphicsFromLines15And16) {
    const struct {
        const char* graphics;
        const char* ansi;
        std::uint8_t mode;
    } cases[] = {
        {"TRUE", "FALSE", 2}, {"FALSE", "TRUE", 3}, {"TRUE", "TRUE", 3}, {"TRUE", "", 1},
        {"true", "false", 1}, {"FALSE", "FALSE", 1}, {"", "true", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.graphics) + "|" + c.ansi);
        ResetEverything();
        ReadJumperWith(Edited(SampleLines(jumper), {{15, c.graphics}, {16, c.ansi}}));
        EXPECT_EQ(door.graphicsMode, c.mode);
        EXPECT_EQ(door.userAnsi, c.mode == 3);
        EXPECT_EQ(door.securityLevel, 0);
    }
}

// Either zero is enough for local mode. Port 256 keeps only its low 8 bits, which are 0, so it is
// local despite its speed.
TEST_F(JumperDatTest, PortAndSpeedDecideLocalMode) {
    const struct {
        const char* port;
        const char* speed;
        bool local;
    } cases[] = {{"1", "0", true}, {"0", "2400", true}, {"1", "2400", false}, {"256", "2400", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + "|" + c.speed);
        ResetEverything();
        ReadJumperWith(Edited(SampleLines(jumper), {{9, c.port}, {10, c.speed}}));
        EXPECT_EQ(door.localMode, c.local);
    }
}

// Each name has its own line and is not split, so its blanks stay. The field cuts 35 characters to
// 30.
TEST_F(JumperDatTest, NamesKeepTheirBlanks) {
    ReadJumperWith(Edited(SampleLines(jumper), {{5, " ann "}, {6, std::string(35, 'x')}}));
    EXPECT_EQ(door.userFirstName, " ANN ");
    EXPECT_EQ(door.userLastName, std::string(30, 'X'));
}

TEST_F(JumperDatTest, ShortFiles) {
    ReadJumperWith(FirstLines(SampleLines(jumper), 9));
    EXPECT_EQ(door.comPort, 2);
    EXPECT_EQ(door.baudRate, 0);
    EXPECT_TRUE(door.localMode);

    ResetEverything();
    ReadJumperWith(FirstLines(SampleLines(jumper), 15));
    EXPECT_FALSE(door.localMode);
    EXPECT_EQ(door.graphicsMode, 1);
    EXPECT_EQ(ScreenText(), "Opening JUMPER.DAT");
}
}  // namespace
