#include "config/control_file.h"

#include <fstream>
#include <iterator>
#include <random>

#include "dropfiles/reader_test_support.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/parameters.h"

namespace {
using ControlFileTest = DoorTest;

bool exitProcedureRan = false;

// Start-up's state when it calls the reader: built-in port table, node 1.
void PrepareStartUp() {
    door.portAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    door.portIrqs = {4, 3, 4, 3};
    door.nodeNumber = 1;
    exitProcedureRan = false;
    SetExitProc([] { exitProcedureRan = true; });
}

int ReadControlLines(const Lines& lines) {
    WriteTestFile("tolvane.ctl", DosText(lines));
    PrepareStartUp();
    return RunAsProgram([] { ReadControlFile("tolvane.ctl"); });
}

void ExpectDefaults() {
    EXPECT_EQ(door.maxTime, 999);
    EXPECT_TRUE(door.localColor);
    EXPECT_EQ(door.sysopFirstName, "OSKEL");
    EXPECT_EQ(door.sysopLastName, "VARNEK");
    EXPECT_EQ(door.bbsName, "The Velmora BBS");
    EXPECT_EQ(door.pauseCode, "@PAUSE@");
    EXPECT_EQ(door.boardType, 1);
    EXPECT_EQ(door.comPort, 1);
    EXPECT_EQ(door.statusForeground, 7);
    EXPECT_EQ(door.statusBackground, 1);
    EXPECT_TRUE(door.statusLineEnabled);
    EXPECT_FALSE(door.color1);
    EXPECT_FALSE(door.useFossil);
    EXPECT_EQ(door.lockedBaud, 0);
    EXPECT_EQ(door.portAddresses, (std::array<std::uint16_t, 4>{0x3F8, 0x2F8, 0x3E8, 0x2E8}));
    EXPECT_EQ(door.portIrqs, (std::array<std::uint8_t, 4>{4, 3, 4, 3}));
}

struct Case {
    const char* name;
    Lines lines;
    void (*check)();
};

TEST_F(ControlFileTest, Settings) {
    const Case cases[] = {
        {"empty file", {}, ExpectDefaults},
        {"comments and blank lines", {"; Tolvane set-up", "", "    ", " ;MAXTIME 5", ";MONO"}, ExpectDefaults},
        {"two spaces before ; make a keyword that is not in the table", {"  ; MONO"}, ExpectDefaults},
        {"a ; inside a line is no comment",
         {"SYSOPFIRST Jo;Ann", "PAUSECODE ;more", "MAXTIME 5 ;minutes"},
         [] {
             EXPECT_EQ(door.sysopFirstName, "Jo;Ann");
             EXPECT_EQ(door.pauseCode, ";more");
             EXPECT_EQ(door.maxTime, 5);
         }},
        {"inner spaces and case kept", {"SYSOPFIRST   Jo  Ann  ", "  sysoplast  van der Berg "},
         [] {
             EXPECT_EQ(door.sysopFirstName, "Jo  Ann");
             EXPECT_EQ(door.sysopLastName, "van der Berg");
         }},
        {"a keyword alone stores an empty name", {"SYSOPFIRST", "BBSNAME  "},
         [] {
             EXPECT_EQ(door.sysopFirstName, "");
             EXPECT_EQ(door.bbsName, "");
         }},
        {"texts cut to the field, and to 80",
         {"SYSOPFIRST " + std::string(40, 'f'), "BBSNAME " + std::string(100, 'b'), "PAUSECODE " + std::string(300, 'p')},
         [] {
             EXPECT_EQ(door.sysopFirstName, std::string(31, 'f'));
             EXPECT_EQ(door.bbsName, std::string(71, 'b'));
             EXPECT_EQ(door.pauseCode, std::string(80, 'p'));
         }},
        {"board words in any case", {"bbstype doorsys"}, [] { EXPECT_EQ(door.boardType, 11); }},
        {"WC30", {"BBSTYPE WC30"}, [] { EXPECT_EQ(door.boardType, 11); }},
        {"DOOR32", {"BBSTYPE door32"}, [] { EXPECT_EQ(door.boardType, 14); }},
        {"SYSOP", {"BBSTYPE SYSOP"}, [] { EXPECT_EQ(door.boardType, 2); }},
        {"LOCAL after another", {"BBSTYPE PCB15", "BBSTYPE local"}, [] { EXPECT_EQ(door.boardType, 1); }},
        {"status on", {"STATUS OFF", "status on"}, [] { EXPECT_TRUE(door.statusLineEnabled); }},
        {"status off", {"Status Off"}, [] { EXPECT_FALSE(door.statusLineEnabled); }},
        {"MAXTIME alone", {"MAXTIME"}, [] { EXPECT_EQ(door.maxTime, 0); }},
        {"MAXTIME not a number", {"MAXTIME lots"}, [] { EXPECT_EQ(door.maxTime, 0); }},
        {"MAXTIME -1", {"MAXTIME -1"}, [] { EXPECT_EQ(door.maxTime, 65535); }},
        {"MAXTIME in hex", {"MAXTIME $3c"}, [] { EXPECT_EQ(door.maxTime, 60); }},
        {"STATFORE 300", {"STATFORE 300", "STATBACK 4"},
         [] {
             EXPECT_EQ(door.statusForeground, 44);
             EXPECT_EQ(door.statusBackground, 4);
         }},
        {"PORT2 2E8 5", {"PORT2 2E8 5"},
         [] {
             EXPECT_EQ(door.portAddresses, (std::array<std::uint16_t, 4>{0x3F8, 0x2E8, 0x3E8, 0x2E8}));
             EXPECT_EQ(door.portIrqs, (std::array<std::uint8_t, 4>{4, 5, 4, 3}));
         }},
        {"PORT2 $2E8 5: a second $ does not read", {"PORT2 $2E8 5"},
         [] {
             EXPECT_EQ(door.portAddresses[1], 0);
             EXPECT_EQ(door.portIrqs[1], 5);
         }},
        {"PORT2 alone", {"PORT2"},
         [] {
             EXPECT_EQ(door.portAddresses[1], 0);
             EXPECT_EQ(door.portIrqs[1], 0);
         }},
        {"port lines in lower case", {"port4 2f8 7", "PORT1 100 15"},
         [] {
             EXPECT_EQ(door.portAddresses, (std::array<std::uint16_t, 4>{0x100, 0x2F8, 0x3E8, 0x2F8}));
             EXPECT_EQ(door.portIrqs, (std::array<std::uint8_t, 4>{15, 3, 4, 7}));
         }},
        {"COLOR1 is not COLOR", {"MONO", "COLOR1"},
         [] {
             EXPECT_FALSE(door.localColor);
             EXPECT_TRUE(door.color1);
         }},
        {"MONO after COLOR wins", {"COLOR", "MONO"}, [] { EXPECT_FALSE(door.localColor); }},
        {"COLOR after MONO wins", {"MONO", "COLOR"}, [] { EXPECT_TRUE(door.localColor); }},
        {"FOSSIL with a word", {"FOSSIL off"}, [] { EXPECT_TRUE(door.useFossil); }},
        {"port and locked speed", {"COMPORT 2", "LOCKBAUD 19200"},
         [] {
             EXPECT_EQ(door.comPort, 2);
             EXPECT_EQ(door.lockedBaud, 19200);
         }},
        {"a later line wins", {"MAXTIME 10", "MAXTIME 20"}, [] { EXPECT_EQ(door.maxTime, 20); }},
        {"a tab belongs to the word", {"MAXTIME\t30", "\tCOLOR1", "COMPORT \t2"},
         [] {
             EXPECT_EQ(door.maxTime, 999);
             EXPECT_FALSE(door.color1);
             EXPECT_EQ(door.comPort, 0);
         }},
        {"unknown keywords ignored", {"COLOUR", "COLOR1X", "NODE 5", "= 3"}, ExpectDefaults},
        {"Ctrl-Z ends the file", {"MAXTIME 5", "\x1A", "MAXTIME 6", "BBSTYPE nonsense"},
         [] { EXPECT_EQ(door.maxTime, 5); }},
        {"a long line reads its first 255 characters",
         {"SYSOPLAST " + std::string(300, ' ') + "x", "MAXTIME 7"},
         [] {
             EXPECT_EQ(door.sysopLastName, "");
             EXPECT_EQ(door.maxTime, 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        ASSERT_EQ(ReadControlLines(c.lines), 0);
        EXPECT_EQ(ScreenText(), "");
        c.check();
    }
}

TEST_F(ControlFileTest, LineFeedOnlyFileIsOneLine) {
    WriteTestFile("tolvane.ctl", "MAXTIME 5\nCOLOR1\n");
    PrepareStartUp();
    ASSERT_EQ(RunAsProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(door.maxTime, 0);  // its value word is "5\nCOLOR1"
    EXPECT_FALSE(door.color1);
}

TEST_F(ControlFileTest, InvalidParameterEndsTheDoor) {
    const Lines cases[] = {
        {"BBSTYPE"}, {"BBSTYPE PCB16"}, {"BBSTYPE 11"}, {"STATUS"}, {"STATUS YES"}, {"status  offf"},
    };
    for (const Lines& c : cases) {
        SCOPED_TRACE(c.front());
        ResetEverything();
        SetProgramParameters({"/N7"});
        EXPECT_EQ(ReadControlLines({"MAXTIME 30", c.front(), "MAXTIME 40"}), 0);
        EXPECT_EQ(ScreenText(), "ERROR: Invalid parameter");
        EXPECT_EQ(BellCount(), 4);
        EXPECT_GE(MonotonicMs(), 2000u);
        EXPECT_TRUE(exitProcedureRan);
        EXPECT_EQ(door.maxTime, 30);    // lines after it are not read
        EXPECT_EQ(door.nodeNumber, 1);  // nor the command line
    }
}

TEST_F(ControlFileTest, MissingFileEndsTheDoorWithAFailureCode) {
    SetProgramParameters({"/N7"});
    PrepareStartUp();
    EXPECT_EQ(RunAsProgram([] { ReadControlFile("Door.Ctl"); }), 1);
    EXPECT_EQ(ScreenText(), "ERROR: Configuration file, Door.Ctl, is missing!");
    EXPECT_EQ(BellCount(), 4);
    const auto& events = SpeakerEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().atMs, events.front().atMs);  // the wait comes after the last bells
    EXPECT_GE(MonotonicMs(), events.back().atMs + 2000);
    EXPECT_TRUE(exitProcedureRan);
    EXPECT_EQ(door.nodeNumber, 1);
}

TEST_F(ControlFileTest, FallbackFileWhenTheFirstIsMissing) {
    WriteTestFile("QUIL.CTL", DosText({"BBSTYPE SPITFIRE", "SYSOPFIRST Dana"}));
    PrepareStartUp();
    ASSERT_EQ(RunAsProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(door.boardType, 12);
    EXPECT_EQ(door.sysopFirstName, "Dana");
    EXPECT_EQ(ScreenText(), "");

    ResetEverything();
    WriteTestFile("Tolvane.Ctl", DosText({"BBSTYPE WWIV"}));
    PrepareStartUp();
    ASSERT_EQ(RunAsProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(door.boardType, 5);
    EXPECT_EQ(door.sysopFirstName, "OSKEL");
}

TEST_F(ControlFileTest, SettingsComeBackToDefaultsOnEveryRead) {
    door.maxTime = 5;
    door.useFossil = true;
    door.sysopFirstName = "Left over";
    ASSERT_EQ(ReadControlLines({"; nothing"}), 0);
    ExpectDefaults();
}

TEST_F(ControlFileTest, BadInputNeverCrashesTheReader) {
    std::mt19937 random(1994);
    std::string noise(8192, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"random bytes", noise},
        {"a 1 MB line", "SYSOPFIRST " + std::string(1 << 20, 'n') + "\r\nMAXTIME 9\r\n"},
        {"NULs", std::string(700, '\0')},
        {"only CRs", std::string(500, '\r')},
        {"ends mid-line", "MAXTIME 9\r\nPORT1 3F"},  // last, for the checks below
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        ResetEverything();
        WriteTestFile("tolvane.ctl", input.bytes);
        PrepareStartUp();
        EXPECT_EQ(RunAsProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
        EXPECT_EQ(ScreenText(), "");
    }
    EXPECT_EQ(door.maxTime, 9);
    EXPECT_EQ(door.portAddresses[0], 0x3F);  // a last line without its line end still counts
    EXPECT_EQ(door.portIrqs[0], 0);
}

// The sample shipped with the door documents the defaults and runs the local logon.
TEST_F(ControlFileTest, ShippedSampleStatesTheDefaults) {
    std::ifstream sample(std::string(TOLVANE_SOURCE_DIR) + "/demo/tolvane.ctl", std::ios::binary);
    ASSERT_TRUE(sample.good());
    WriteTestFile("tolvane.ctl", std::string(std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>()));
    PrepareStartUp();
    ASSERT_EQ(RunAsProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    ExpectDefaults();
    EXPECT_EQ(ScreenText(), "");
}

// The report is the same for every set-up error: bells, the line, bells, a two-second pause.
TEST_F(ControlFileTest, ConfigErrorDoesNotEndTheProgram) {
    SetWindow(1, 1, 80, 24);
    StandardWrite("before");
    const std::uint64_t started = MonotonicMs();
    ConfigError("Something is wrong");
    StandardWrite("after");
    EXPECT_EQ(ScreenRowText(1), "beforeERROR: Something is wrong");
    EXPECT_EQ(ScreenRowText(2), "after");
    EXPECT_EQ(BellCount(), 4);
    EXPECT_EQ(MonotonicMs() - started, 2000u);
}
}  // namespace
