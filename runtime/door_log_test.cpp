#include "runtime/door_log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/command_line.h"
#include "config/control_file.h"
#include "platform/dos/clock.h"
#include "platform/dos/parameters.h"
#include "platform/dos/standard_error.h"
#include "support/drop_file_test.h"

namespace {
std::string standardError;

struct DoorLogTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        ::unsetenv("TOLVANE_LOG");
        standardError.clear();
        ConnectStandardErrorSink([](std::string_view line) { standardError += std::string(line) + "\n"; });
    }
    void TearDown() override {
        ::unsetenv("TOLVANE_LOG");
        DoorTest::TearDown();
    }
};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DoorLogTest, OneLinePerEventWithTimeNodeAndCaller) {
    LogEvent("start");
    door.nodeNumber = 3;
    door.userFirstName = "JANE";
    door.userLastName = "CALLER";
    UseVirtualClock(23 * 3600 + 59 * 60 + 59);
    AdvanceVirtualUs(2'000'000);  // past midnight: the date moves on too
    LogEvent("a name\r\nwith line ends\x1b[2J");
    EXPECT_EQ(FileText(TestDirectory() + "/tolvane.log"),
              "2000-01-01T12:00:00 node 0 -: start\n"
              "2000-01-02T00:00:01 node 3 JANE CALLER: a name??with line ends?[2J\n");
}

TEST_F(DoorLogTest, TheVariableNamesTheFileOrTurnsTheLogOff) {
    ::setenv("TOLVANE_LOG", (TestDirectory() + "/logs/door.log").c_str(), 1);
    std::filesystem::create_directory(TestDirectory() + "/logs");
    LogEvent("one");
    EXPECT_NE(FileText(TestDirectory() + "/logs/door.log").find(": one\n"), std::string::npos);
    ::setenv("TOLVANE_LOG", "off", 1);
    LogEvent("two");
    EXPECT_EQ(LogFileName(), "off");
    EXPECT_FALSE(std::filesystem::exists(TestDirectory() + "/off"));
    EXPECT_FALSE(std::filesystem::exists(TestDirectory() + "/tolvane.log"));
}

// A log that cannot be written is reported once, on the local screen and standard error.
TEST_F(DoorLogTest, AnUnwritableLogIsReportedOnceAndTheDoorGoesOn) {
    ::setenv("TOLVANE_LOG", (TestDirectory() + "/no/such/dir/door.log").c_str(), 1);
    LogEvent("one");
    LogEvent("two");
    const std::string report = "The log " + TestDirectory() +
                               "/no/such/dir/door.log cannot be written (No such file or directory); the door goes "
                               "on without it";
    EXPECT_EQ(standardError, report + "\n");
    EXPECT_EQ(ScreenText().find("The log "), 0u);
    EXPECT_EQ(ScreenText().find("The log ", 1), std::string::npos);
}

// Set-up reports and what the door ignored on its command line reach the log; the reports go to
// standard error too.
TEST_F(DoorLogTest, ReportsAndIgnoredParametersAreLogged) {
    WriteTestFile("tolvane.ctl", "MAXTIME 3O\r\nBBSTYPE DOORSY\r\n");
    SetProgramParameters({"/X5", "-L", "/N2"});
    EXPECT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(standardError,
              "ERROR: tolvane.ctl line 1 (MAXTIME 3O): \"3O\" is not a number, read as 0\n"
              "ERROR: Invalid parameter\n"
              "tolvane.ctl line 2 (BBSTYPE DOORSY): BBSTYPE wants one of LOCAL, SYSOP, PCB12, WWIV, PCB15, QUICK, "
              "RBBS, PHOENIX, CALLINFO, PCB14, WC30, DOORSYS, SPITFIRE, 2AM, DOOR32\n");
    const std::string log = FileText(TestDirectory() + "/tolvane.log");
    EXPECT_NE(log.find(": ERROR: Invalid parameter\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": tolvane.ctl line 2 (BBSTYPE DOORSY): BBSTYPE wants"), std::string::npos) << log;

    ResetEverything();
    WriteTestFile("tolvane.ctl", "BBSTYPE LOCAL\r\n");
    SetProgramParameters({"/X5", "-L", "/N2", "4"});
    EXPECT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(IgnoredParameters(), (std::vector<std::string>{"/X5", "-L", "4"}));
    EXPECT_NE(FileText(TestDirectory() + "/tolvane.log").find(": command line: /X5 is no switch of this door; ignored\n"),
              std::string::npos);
}
}  // namespace
