// The samples under testdata are drop files as the boards write them: a remote caller with a
// three-part name at 38400 bps on COM2, and the sysop logged on at the console. (The remote
// DOOR32.SYS names a descriptor, which its own tests hand over.)
#include <cctype>

#include "support/drop_file_test.h"

namespace {
struct Sample {
    const char* sample;
    const char* dropFileName;
    std::uint8_t boardType;
    const char* first;
    const char* last;
    std::uint8_t comPort;
    std::int32_t baudRate;
    bool localMode;
    std::uint8_t graphicsMode;
    std::int16_t minutes;  // after the MAXTIME 999 cap
    std::uint16_t securityLevel;
};

const Sample samples[] = {
    {"door_sys_remote.sys", "DOOR.SYS", boardDoorSys, "MARY", "ANNWHITFIELD", 2, 38400, false, 3, 45, 30},
    {"door_sys_local.sys", "door.sys", boardDoorSys, "DANA", "HOLT", 0, 0, true, 3, 999, 255},
    {"dorinfo_remote.def", "DORINFO1.DEF", boardQuick, "MARY", "ANN WHITFIELD", 2, 38400, false, 3, 45, 30},
    {"dorinfo_local.def", "dorinfo1.def", boardQuick, "DANA", "HOLT", 0, 0, true, 3, 999, 255},
    {"chain_remote.txt", "CHAIN.TXT", boardWwiv, "MARY", "ANNWHITFIELD", 2, 38400, false, 3, 45, 30},
    {"chain_local.txt", "chain.txt", boardWwiv, "DANA", "HOLT", 0, 0, true, 3, 90, 255},
    {"callinfo_remote.bbs", "CALLINFO.BBS", boardCallinfo, "MARY", "ANNWHITFIELD", 2, 38400, false, 3, 45, 30},
    {"callinfo_local.bbs", "Callinfo.Bbs", boardCallinfo, "DANA", "HOLT", 0, 0, true, 3, 999, 255},
    {"info_remote.bbs", "INFO.BBS", boardPhoenix, "MARY", "ANNWHITFIELD", 2, 38400, false, 3, 45, 30},
    {"info_local.bbs", "info.bbs", boardPhoenix, "DANA", "HOLT", 0, 0, true, 3, 999, 255},
    {"sfdoors_remote.dat", "SFDOORS.DAT", boardSpitfire, "MARY", "ANNWHITFIELD", 2, 38400, false, 3, 45, 30},
    {"sfdoors_local.dat", "sfdoors.dat", boardSpitfire, "DANA", "HOLT", 0, 0, true, 3, 999, 255},
    {"jumper_remote.dat", "JUMPER.DAT", boardTwoAm, "MARY ANN", "WHITFIELD", 2, 38400, false, 3, 45, 0},
    {"jumper_local.dat", "jumper.dat", boardTwoAm, "DANA", "HOLT", 0, 0, true, 3, 999, 0},
    // The sysop at the console of a Linux board: line feeds alone end the lines; no port is read.
    {"door32_local.sys", "door32.sys", boardDoor32, "DANA", "HOLT", 1, 0, true, 3, 999, 255},
};

struct SampleFileTest : DoorTest, ::testing::WithParamInterface<Sample> {};

TEST_P(SampleFileTest, ReadsTheCallerAsTheBoardWroteIt) {
    const Sample& s = GetParam();
    WriteTestFile(s.dropFileName, FixtureBytes(s.sample));
    UseBoard(s.boardType);
    ASSERT_EQ(ReadDropFileAsProgram(), 0);
    EXPECT_EQ(ScreenText().find("ERROR"), std::string::npos) << ScreenText();
    EXPECT_EQ(door.userFirstName, s.first);
    EXPECT_EQ(door.userLastName, s.last);
    EXPECT_EQ(door.comPort, s.comPort);
    EXPECT_EQ(door.baudRate, s.baudRate);
    EXPECT_EQ(door.localMode, s.localMode);
    EXPECT_EQ(door.graphicsMode, s.graphicsMode);
    EXPECT_TRUE(door.userAnsi);
    EXPECT_EQ(door.minutesAllowed, s.minutes);
    EXPECT_EQ(door.securityLevel, s.securityLevel);
}

INSTANTIATE_TEST_SUITE_P(Boards, SampleFileTest, ::testing::ValuesIn(samples),
                         [](const auto& info) {
                             std::string name = info.param.sample;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
}  // namespace
