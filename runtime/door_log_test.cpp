/*
 * Drives the log against real files in the test directory, with captured standard error and the
 * screen text as the other witnesses. The cases cover the form of a line, the choice of file, a
 * log that cannot be written, things planted at the log's name, and the reports that reach the log
 * from reading the control file. The log's flags outlast a single event, so a case that follows a
 * refused write needs a reset first.
 */
#include "runtime/door_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/command_line.h"
#include "config/control_file.h"
#include "platform/dos/clock.h"
#include "platform/dos/host_seams.h"
#include "platform/dos/parameters.h"
#include "platform/dos/standard_error.h"
#include "support/drop_file_test.h"

namespace {
// Filled by the sink that SetUp connects, with a newline after each line, so one comparison checks
// text, order and number of reports.
std::string standardError;

struct DoorLogTest : DoorTest {
    // TOLVANE_LOG is unset before and after each test: a value from the shell that runs the tests
    // must not steer the log, and one set by a test must not reach the next.
    void SetUp() override {
        DoorTest::SetUp();
        ::unsetenv("TOLVANE_LOG");
        // The string is global and would otherwise still hold the previous test's reports.
        standardError.clear();
        ConnectStandardErrorSink([](std::string_view line) { standardError += std::string(line) + "\n"; });
    }
    void TearDown() override {
        ::unsetenv("TOLVANE_LOG");
        DoorTest::TearDown();
    }
};

// A file that cannot be opened reads as "", so a missing log fails the comparison that follows.
// Binary mode keeps the bytes as written.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DoorLogTest, OneLinePerEventWithTimeNodeAndCaller) {
    // Logged before any caller is known, which gives node 0 and "-" for the name.
    LogEvent("start");
    door.nodeNumber = 3;
    door.userFirstName = "JANE";
    door.userLastName = "CALLER";
    // This is second 86399 of the day, 23:59:59; two seconds more make 00:00:01 of the next day.
    UseVirtualClock(23 * 3600 + 59 * 60 + 59);
    AdvanceVirtualUs(2'000'000);  // past midnight: the date moves on too
    // CR, LF and ESC turn into one "?" each; the "[2J" left behind is plain text without its ESC.
    LogEvent("a name\r\nwith line ends\x1b[2J");
    EXPECT_EQ(FileText(TestDirectory() + "/tolvane.log"),
              "2000-01-01T12:00:00 node 0 -: start\n"
              "2000-01-02T00:00:01 node 3 JANE CALLER: a name??with line ends?[2J\n");
}

TEST_F(DoorLogTest, TheVariableNamesTheFileOrTurnsTheLogOff) {
    ::setenv("TOLVANE_LOG", (TestDirectory() + "/logs/door.log").c_str(), 1);
    // The directory has to exist before the first event, as the log does not create it; the test
    // of the unwritable log relies on that.
    std::filesystem::create_directory(TestDirectory() + "/logs");
    LogEvent("one");
    EXPECT_NE(FileText(TestDirectory() + "/logs/door.log").find(": one\n"), std::string::npos);
    ::setenv("TOLVANE_LOG", "off", 1);
    // No reset is needed after the change, because the variable is read again for each event.
    LogEvent("two");
    EXPECT_EQ(LogFileName(), "off");
    // "off" must neither become a file of that name nor fall back to the default log.
    EXPECT_FALSE(std::filesystem::exists(TestDirectory() + "/off"));
    EXPECT_FALSE(std::filesystem::exists(TestDirectory() + "/tolvane.log"));
}

// A log that cannot be written is reported once, on the local screen and standard error.
TEST_F(DoorLogTest, AnUnwritableLogIsReportedOnceAndTheDoorGoesOn) {
    ::setenv("TOLVANE_LOG", (TestDirectory() + "/no/such/dir/door.log").c_str(), 1);
    LogEvent("one");
    // The second event finds the failure flag set and must add nothing: the comparison below
    // allows a single report.
    LogEvent("two");
    const std::string report = "The log " + TestDirectory() +
                               "/no/such/dir/door.log cannot be written (No such file or directory); the door goes "
                               "on without it";
    EXPECT_EQ(standardError, report + "\n");
    // The report stands at the very start of the screen text, and a search from position 1 finds
    // no second one.
    EXPECT_EQ(ScreenText().find("The log "), 0u);
    EXPECT_EQ(ScreenText().find("The log ", 1), std::string::npos);
}

// The log lives where others may write too (a board's shared directory): whatever was planted at
// its name before the door ran, the door writes through none of it. A link (to a file the door
// may write as root, or to a name it would create) is not followed, a FIFO's reader gets nothing,
// and a name that differs only in case is another file.
TEST_F(DoorLogTest, NothingPlantedAtTheLogsNameIsWrittenThrough) {
    enum class Plant { linkToAFile, danglingLink, fifoWithAReader, otherCase };
    struct Case {
        const char* name;
        Plant plant;
        const char* reason;  // nothing: the log is written, to its own file
    };
    const Case cases[] = {
        {"a link to another file", Plant::linkToAFile, "a symbolic link, not followed"},
        {"a link to a name the door would create", Plant::danglingLink, "a symbolic link, not followed"},
        {"a FIFO someone reads", Plant::fifoWithAReader, "not a regular file"},
        {"TOLVANE.LOG", Plant::otherCase, nullptr},
    };
    const std::string log = TestDirectory() + "/tolvane.log", victim = TestDirectory() + "/victim";
    for (const Case& c : cases) {
        // A refused case leaves the failure flag set; without the reset the next one would neither
        // write nor report, and its checks would fail.
        ResetDoorLog();
        standardError.clear();
        // Removing a link takes the link and not its target, and a name that does not exist is no
        // error.
        for (const char* name : {"tolvane.log", "TOLVANE.LOG", "victim"}) std::filesystem::remove(TestDirectory() + "/" + name);
        int reader = -1;
        switch (c.plant) {
            case Plant::linkToAFile:
                WriteTestFile("victim", "untouched\n");
                // The target is relative, so it resolves in the link's own directory, to the
                // victim beside the log.
                std::filesystem::create_symlink("victim", log);
                break;
            case Plant::danglingLink: std::filesystem::create_symlink("victim", log); break;
            case Plant::fifoWithAReader:
                ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
                // O_NONBLOCK lets the open return although nobody writes yet. With a reader
                // present, a writer's open would succeed, so the refusal has to come from the kind
                // of file.
                reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
                ASSERT_GE(reader, 0);
                break;
            case Plant::otherCase: WriteTestFile("TOLVANE.LOG", "planted\n"); break;
        }
        LogEvent("start: Mallory's line");
        if (c.reason != nullptr) {
            EXPECT_EQ(standardError, "The log " + log + " cannot be written (" + c.reason + "); the door goes on without it\n")
                << c.name;
        } else {
            // Without a reason the write must succeed silently, into a new file beside the planted
            // one.
            EXPECT_EQ(standardError, "") << c.name;
            EXPECT_NE(FileText(log).find("start: Mallory's line"), std::string::npos) << c.name;
        }
        if (c.plant == Plant::linkToAFile) {
            EXPECT_EQ(FileText(victim), "untouched\n");
        }
        if (c.plant == Plant::danglingLink) {
            // Opening the link with creation allowed would have made its missing target.
            EXPECT_FALSE(std::filesystem::exists(victim)) << "made through the link";
        }
        if (c.plant == Plant::otherCase) {
            EXPECT_EQ(FileText(TestDirectory() + "/TOLVANE.LOG"), "planted\n");
        }
        if (reader >= 0) {
            char byte;
            // 0 is the end of the file and -1 an error or nothing to read yet; 1 would be a byte
            // of the log.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO's reader got the log's line";
            ::close(reader);
        }
        std::filesystem::remove(log);
    }
}

// Set-up reports and what the door ignored on its command line reach the log; the reports go to
// standard error too.
TEST_F(DoorLogTest, ReportsAndIgnoredParametersAreLogged) {
    // The value ends in the letter O, not a zero, so the number is refused and reported as read as
    // 0.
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
    // /N2 is a switch the door knows, so it is absent from the ignored ones below, while the bare
    // "4" is listed with the others in command-line order.
    SetProgramParameters({"/X5", "-L", "/N2", "4"});
    EXPECT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(IgnoredParameters(), (std::vector<std::string>{"/X5", "-L", "4"}));
    EXPECT_NE(FileText(TestDirectory() + "/tolvane.log").find(": command line: /X5 is no switch of this door; ignored\n"),
              std::string::npos);
}
}  // namespace
