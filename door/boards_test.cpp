// The whole door started by each kind of board: BBSTYPE in the control file, the board's drop
// file in a node directory the command line names DOS-style, the caller read from it.
#include <string>

#include "door/chat_door.h"
#include "support/drop_file_test.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/parameters.h"
#include "support/scripted_fossil.h"

namespace {
struct Board {
    const char* word;
    const char* sample;    // under dropfiles/testdata, or empty for a PCBOARD.SYS record
    const char* fileName;  // as this board writes it
    const char* status;    // the start of the status row
    int minutesShown;      // the status row's minutes one second after start
};

constexpr Board boards[] = {
    {"DOORSYS", "door_sys_local.sys", "door.sys", "DANA HOLT", 998},
    {"wc30", "door_sys_local.sys", "DOOR.SYS", "DANA HOLT", 998},
    {"QUICK", "dorinfo_local.def", "dorinfo1.def", "DANA HOLT", 998},
    {"RBBS", "dorinfo_local.def", "DORINFO1.DEF", "DANA HOLT", 998},
    {"WWIV", "chain_local.txt", "chain.txt", "DANA HOLT", 89},
    {"CALLINFO", "callinfo_local.bbs", "callinfo.bbs", "DANA HOLT", 998},
    {"PHOENIX", "info_local.bbs", "INFO.BBS", "DANA HOLT", 998},
    {"SPITFIRE", "sfdoors_local.dat", "sfdoors.dat", "DANA HOLT", 998},
    {"2AM", "jumper_local.dat", "jumper.dat", "DANA HOLT", 998},
    {"DOOR32", "door32_local.sys", "door32.sys", "DANA HOLT", 998},
    {"PCB14", "", "pcboard.sys", "DANA HOLT", 44},
    {"PCB15", "", "PCBOARD.SYS", "DANA HOLT", 44},
};

// A newer-layout PCBOARD.SYS for the sysop at the console with 45 minutes.
std::string LocalPcboardRecord() {
    std::string record(128, ' ');
    record.replace(11, 1, "Y");
    record.replace(13, 5, "0    ");
    record.replace(18, 5, "Local");
    record.replace(25, 15, "Dana           ");
    record.replace(84, 25, "Dana Holt                ");
    record[109] = 45;
    record[110] = 0;
    record[125] = '0';
    record[127] = 0;
    return record;
}

struct BoardsTest : DoorTest, ::testing::WithParamInterface<Board> {};

TEST_P(BoardsTest, TheDoorReadsTheCallerAndRunsToItsEnd) {
    const Board& board = GetParam();
    InstallScriptedFossil();
    WriteTestFile("tolvane.ctl", std::string("BBSTYPE ") + board.word + "\r\nFOSSIL\r\n");
    const std::string bytes = *board.sample ? FixtureBytes(board.sample) : LocalPcboardRecord();
    WriteTestFile(std::string("Nodes/Node1/") + board.fileName, bytes);
    SetProgramParameters({"/pnodes\\NODE1"});
    KeyboardPushAt(1500, 'k');  // ends the explanation of a caller without RIP

    EXPECT_EQ(RunProgram(&RunChatDoor), 0);
    EXPECT_EQ(ScreenText().find("ERROR"), std::string::npos) << ScreenText();
    EXPECT_TRUE(door.localMode);
    EXPECT_TRUE(Fossil().calls.empty()) << "no line in local mode";
    EXPECT_EQ(ScreenRowText(1), "Tolvane v 1.0 requires RIP graphics.");
    const std::string status = ScreenRowText(25);
    EXPECT_EQ(status.rfind(board.status, 0), 0u) << status;
    EXPECT_EQ(status.substr(69), std::to_string(board.minutesShown) + ":59") << status;
}

INSTANTIATE_TEST_SUITE_P(Words, BoardsTest, ::testing::ValuesIn(boards),
                         [](const auto& info) { return std::string("board_") + info.param.word; });
}  // namespace
