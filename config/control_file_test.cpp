/*
 * Drives ReadControlFile from file text to the fields of door, the program's exit code and the
 * reports on screen. Each test writes a control file, puts the start-up state in place with
 * PrepareStartUp, and calls the reader inside RunProgram, because the reader may end the program
 * itself. The settings, door and the screen outlive a read, so the loops over cases call
 * ResetEverything before each one. The tests cover accepted values, values reported but read
 * anyway, parameters that end the door, the fallback file, damaged input and how long the reports
 * pause.
 */
#include "config/control_file.h"

#include <fstream>
#include <iterator>
#include <random>

#include "support/drop_file_test.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/parameters.h"

namespace {
using ControlFileTest = DoorTest;

// At namespace scope so that the captureless lambda given to SetExitProc can set it.
bool exitProcedureRan = false;

// Start-up's state when it calls the reader: built-in port table, node 1.
void PrepareStartUp() {
    // SetDefaults leaves the port table and the node number alone, so expectations about them rest
    // on the values put here. A PORT line that is refused must leave these entries standing.
    door.portAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    door.portIrqs = {4, 3, 4, 3};
    door.nodeNumber = 1;
    exitProcedureRan = false;
    SetExitProc([] { exitProcedureRan = true; });
}

// Returns the exit code of the run. It is 0 after a complete read and also after an invalid
// parameter, so a test that must tell these apart has to look at the reports or at door as well.
int ReadControlLines(const Lines& lines) {
    WriteTestFile("tolvane.ctl", DosText(lines));
    PrepareStartUp();
    return RunProgram([] { ReadControlFile("tolvane.ctl"); });
}

// Every report of the read, as ConfigError made it (the screen wraps long ones).
std::string Reports() {
    std::string all;
    for (const std::string& report : SetUpReports()) all += (all.empty() ? "" : "\n") + report;
    return all;
}

// Shared by the cases whose lines must change nothing: an empty file, comments, unknown keywords
// and the shipped sample. A default changed in SetDefaults has to be changed here too.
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
    // These two come from PrepareStartUp and not from SetDefaults, so they show that no PORT line
    // took effect.
    EXPECT_EQ(door.portAddresses, (PerComPort<std::uint16_t>{0x3F8, 0x2F8, 0x3E8, 0x2E8}));
    EXPECT_EQ(door.portIrqs, (PerComPort<std::uint8_t>{4, 3, 4, 3}));
}

// The check is a plain function pointer, so it can be ExpectDefaults or a lambda without captures,
// and it sees results only through globals such as door.
struct Case {
    const char* name;
    Lines lines;
    void (*check)();
};

TEST_F(ControlFileTest, Settings) {
    // IsComment looks at the first two characters only. So " ;MAXTIME 5" is a comment, while "  ;
    // MONO" is split into words, its keyword ";" matches no table entry, and the line is ignored
    // as unknown.
    const Case cases[] = {
        {"empty file", {}, ExpectDefaults},
        {"comments and blank lines", {"; Tolvane set-up", "", "    ", " ;MAXTIME 5", ";MONO"}, ExpectDefaults},
        {"two spaces before ; make a keyword that is not in the table", {"  ; MONO"}, ExpectDefaults},
        {"a ; inside a line is no comment",
         {"SYSOPFIRST Jo;Ann", "PAUSECODE ;more", "MAXTIME 5 ;minutes"},
         [] {
             EXPECT_EQ(door.sysopFirstName, "Jo;Ann");
             EXPECT_EQ(door.pauseCode, ";more");
             // The number is taken from the second word alone; ";minutes" is the third word, which
             // MAXTIME does not look at.
             EXPECT_EQ(door.maxTime, 5);
         }},
        {"inner spaces and case kept", {"SYSOPFIRST   Jo  Ann  ", "  sysoplast  van der Berg "},
         [] {
             // Names come from valueText, which is trimmed at both ends but neither split nor put
             // in upper case, so the two inner spaces stay.
             EXPECT_EQ(door.sysopFirstName, "Jo  Ann");
             EXPECT_EQ(door.sysopLastName, "van der Berg");
         }},
        {"a keyword alone stores an empty name", {"SYSOPFIRST", "BBSNAME  "},
         [] {
             // The empty value replaces the default OSKEL; a text keyword without a value is not
             // reported.
             EXPECT_EQ(door.sysopFirstName, "");
             EXPECT_EQ(door.bbsName, "");
         }},
        {"texts cut to the field, and to 80",
         {"SYSOPFIRST " + std::string(40, 'f'), "BBSNAME " + std::string(100, 'b'), "PAUSECODE " + std::string(300, 'p')},
         [] {
             // Two cuts follow each other: a piece of the line holds at most 80 characters, then
             // the field keeps what fits. The 100 b's become 80 and then 71, while PAUSECODE's
             // field keeps all 80 that the piece held.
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
        {"no CHATSTYLE: the shared line", {}, [] { EXPECT_EQ(door.chatStyle, chatShared); }},
        {"chatstyle lines", {"chatstyle lines"}, [] { EXPECT_EQ(door.chatStyle, chatLines); }},
        {"CHATSTYLE SHARED after LINES", {"CHATSTYLE LINES", "CHATSTYLE SHARED"}, [] { EXPECT_EQ(door.chatStyle, chatShared); }},
        {"MAXTIME -1", {"MAXTIME -1"}, [] { EXPECT_EQ(door.maxTime, 65535); }},
        {"MAXTIME in hex", {"MAXTIME $3c"}, [] { EXPECT_EQ(door.maxTime, 60); }},
        {"STATFORE 300", {"STATFORE 300", "STATBACK 4"},
         [] {
             // ByteNumber keeps the low 8 bits: 300 is 256 + 44, so 44 is stored. MAXTIME -1 above
             // wraps in the same way in 16 bits and gives 65535. Neither is reported, since both
             // words do read as numbers.
             EXPECT_EQ(door.statusForeground, 44);
             EXPECT_EQ(door.statusBackground, 4);
         }},
        {"PORT2 2E8 5", {"PORT2 2E8 5"},
         [] {
             // PORT2 writes index 1 and leaves the other three entries alone. The address 2E8 is
             // hexadecimal even without a "$".
             EXPECT_EQ(door.portAddresses, (PerComPort<std::uint16_t>{0x3F8, 0x2E8, 0x3E8, 0x2E8}));
             EXPECT_EQ(door.portIrqs, (PerComPort<std::uint8_t>{4, 5, 4, 3}));
         }},
        {"PORT2 $2E8 5: the $ of the number rule", {"PORT2 $2E8 5"},
         [] {
             // ApplyPort adds a "$" only where none stands, so both spellings reach NumberReads as
             // "$2E8".
             EXPECT_EQ(door.portAddresses[1], 0x2E8);
             EXPECT_EQ(door.portIrqs[1], 5);
         }},
        {"port lines in lower case", {"port4 2f8 7", "PORT1 100 15"},
         [] {
             EXPECT_EQ(door.portAddresses, (PerComPort<std::uint16_t>{0x100, 0x2F8, 0x3E8, 0x2F8}));
             // Only the address is taken as hexadecimal. In "PORT1 100 15" the address is 0x100,
             // but the IRQ is decimal 15 and not 0x15.
             EXPECT_EQ(door.portIrqs, (PerComPort<std::uint8_t>{15, 3, 4, 7}));
         }},
        {"COLOR1 is not COLOR", {"MONO", "COLOR1"},
         [] {
             // Keywords are compared as whole words. If COLOR1 matched the COLOR entry by its
             // beginning, it would undo the MONO line before it.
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
        {"a tab separates words as a blank does", {"MAXTIME\t30", "\tCOLOR1", "COMPORT \t2", "STATUS\tOFF\t"},
         [] {
             EXPECT_EQ(door.maxTime, 30);
             EXPECT_TRUE(door.color1);
             EXPECT_EQ(door.comPort, 2);
             EXPECT_FALSE(door.statusLineEnabled);
         }},
        {"trailing blanks and tabs are no part of a value",
         {"MAXTIME 30\t", "LOCKBAUD 9600 \t ", "SYSOPFIRST \tJo Ann\t \t", "PORT3 3E8 5\t"},
         [] {
             // If the tab counted as part of the word, "30" and a tab would not read as a number
             // and the time would become 0.
             EXPECT_EQ(door.maxTime, 30);
             EXPECT_EQ(door.lockedBaud, 9600);
             EXPECT_EQ(door.sysopFirstName, "Jo Ann");
             EXPECT_EQ(door.portIrqs[2], 5);
         }},
        {"a tab before ; in the second column is a comment", {"\t;MAXTIME 5"}, ExpectDefaults},
        {"unknown keywords ignored", {"COLOUR", "COLOR1X", "NODE 5", "= 3"}, ExpectDefaults},
        {"Ctrl-Z ends the file", {"MAXTIME 5", "\x1A", "MAXTIME 6", "BBSTYPE nonsense"},
         [] { EXPECT_EQ(door.maxTime, 5); }},
        {"a long line reads its first 255 characters",
         {"SYSOPLAST " + std::string(300, ' ') + "x", "MAXTIME 7"},
         [] {
             // The line is cut at 255 characters: the keyword, one space and 244 more, so the x
             // lies beyond the cut and the trimmed value is empty. The rest of the long line is
             // dropped, not read as a line of its own, and MAXTIME 7 still counts.
             EXPECT_EQ(door.sysopLastName, "");
             EXPECT_EQ(door.maxTime, 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        ASSERT_EQ(ReadControlLines(c.lines), 0);
        // An invalid parameter would also return 0, so the empty screen is what shows that nothing
        // was reported. In the Ctrl-Z case it also shows that the line BBSTYPE nonsense was not
        // reached.
        EXPECT_EQ(ScreenText(), "");
        c.check();
    }
}

// A control file saved on Linux, or on an old Mac, reads line by line as the DOS one does.
TEST_F(ControlFileTest, EveryLineEndEndsALine) {
    for (const char* lineEnd : {"\n", "\r", "\r\n"}) {
        // The trace gives the code of the first character, so 13 stands for both "\r" and "\r\n".
        SCOPED_TRACE(static_cast<int>(lineEnd[0]));
        ResetEverything();
        const std::string e = lineEnd;
        // The comment comes first on purpose of the check: if a line end were not recognised, the
        // settings after it would be swallowed by the comment and keep their defaults.
        WriteTestFile("tolvane.ctl", "; the door's set-up" + e + "BBSTYPE DOORSYS" + e + "MAXTIME 5" + e + "COLOR1" + e);
        PrepareStartUp();
        ASSERT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
        EXPECT_EQ(door.boardType, boardDoorSys);
        EXPECT_EQ(door.maxTime, 5);
        EXPECT_TRUE(door.color1);
        EXPECT_EQ(ScreenText(), "");
    }
}

// A number that does not read still reads as 0, and a port line never installs 0: each such
// line is one report that names the file, the line and the word.
TEST_F(ControlFileTest, NumbersThatDoNotReadAreReported) {
    const struct {
        const char* name;
        Lines lines;
        const char* report;  // the screen after the read
        void (*check)();
    } cases[] = {
        {"MAXTIME 3O", {"; set-up", "MAXTIME 3O"},
         "ERROR: tolvane.ctl line 2 (MAXTIME 3O): \"3O\" is not a number, read as 0",
         [] { EXPECT_EQ(door.maxTime, 0); }},
        {"MAXTIME alone", {"MAXTIME"}, "ERROR: tolvane.ctl line 1 (MAXTIME): \"\" is not a number, read as 0",
         [] { EXPECT_EQ(door.maxTime, 0); }},
        {"LOCKBAUD fast", {"LOCKBAUD fast"},
         "ERROR: tolvane.ctl line 1 (LOCKBAUD fast): \"FAST\" is not a number, read as 0",
         [] { EXPECT_EQ(door.lockedBaud, 0); }},
        {"STATFORE, STATBACK, COMPORT", {"STATFORE x", "STATBACK 1", "COMPORT two"},
         "ERROR: tolvane.ctl line 1 (STATFORE x): \"X\" is not a number, read as 0\n"
         "ERROR: tolvane.ctl line 3 (COMPORT two): \"TWO\" is not a number, read as 0",
         [] {
             EXPECT_EQ(door.statusForeground, 0);
             EXPECT_EQ(door.comPort, 0);
         }},
        {"an IRQ that does not read", {"PORT1 3F8 x"},
         "ERROR: tolvane.ctl line 1 (PORT1 3F8 x): the IRQ \"X\" is no IRQ, COM1 keeps IRQ 4",
         [] {
             // Address and IRQ are judged separately, so the report names only the IRQ and the
             // address is still taken from the line.
             EXPECT_EQ(door.portAddresses[0], 0x3F8);
             EXPECT_EQ(door.portIrqs[0], 4);
         }},
        {"PORT2 alone keeps the built-in entry", {"PORT2"},
         "ERROR: tolvane.ctl line 1 (PORT2): the address \"\" is no port address, COM2 keeps 2F8; the IRQ \"\" "
         "is no IRQ, COM2 keeps IRQ 3",
         [] {
             // Both halves fail but make one report: the two clauses are joined by a semicolon,
             // and the last semicolon is removed.
             EXPECT_EQ(door.portAddresses[1], 0x2F8);
             EXPECT_EQ(door.portIrqs[1], 3);
         }},
        {"address 0 and IRQ 0", {"PORT3 2E8 5", "PORT3 0 0"},
         "ERROR: tolvane.ctl line 2 (PORT3 0 0): the address \"0\" is no port address, COM3 keeps 2E8; the IRQ "
         "\"0\" is no IRQ, COM3 keeps IRQ 5",
         [] {
             // The entry keeps what the earlier PORT3 line stored, 2E8 and 5, and not the built-in
             // 3E8 and 4. A 0 reads as a number but is refused all the same.
             EXPECT_EQ(door.portAddresses[2], 0x2E8);
             EXPECT_EQ(door.portIrqs[2], 5);
         }},
        {"PORT4 3G8 3", {"PORT4 3G8 3"},
         "ERROR: tolvane.ctl line 1 (PORT4 3G8 3): the address \"3G8\" is no port address, COM4 keeps 2E8",
         [] { EXPECT_EQ(door.portIrqs[3], 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        ASSERT_EQ(ReadControlLines(c.lines), 0);
        EXPECT_EQ(Reports(), c.report);
        // Forty characters fit on one row, so the wrapping of a longer report cannot disturb this
        // comparison.
        EXPECT_TRUE(ScreenText().starts_with(std::string(c.report).substr(0, 40)));
        c.check();
    }
}

TEST_F(ControlFileTest, InvalidParameterEndsTheDoor) {
    // Each detail is compared as a beginning, so the list of board words may be cut short here.
    // LineName rebuilds the line from its pieces: "status  offf" is shown with an upper-case
    // keyword and one space.
    const struct {
        const char* line;
        const char* detail;
    } cases[] = {
        {"BBSTYPE", "tolvane.ctl line 2 (BBSTYPE): BBSTYPE wants one of LOCAL, SYSOP, PCB12, WWIV, PCB15, QUICK, RBBS,"},
        {"BBSTYPE PCB16", "tolvane.ctl line 2 (BBSTYPE PCB16): BBSTYPE wants one of LOCAL,"},
        {"BBSTYPE 11", "tolvane.ctl line 2 (BBSTYPE 11): BBSTYPE wants one of LOCAL,"},
        {"STATUS", "tolvane.ctl line 2 (STATUS): STATUS wants ON or OFF"},
        {"STATUS YES", "tolvane.ctl line 2 (STATUS YES): STATUS wants ON or OFF"},
        {"status  offf", "tolvane.ctl line 2 (STATUS offf): STATUS wants ON or OFF"},
        {"CHATSTYLE LINE", "tolvane.ctl line 2 (CHATSTYLE LINE): CHATSTYLE wants SHARED or LINES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ResetEverything();
        // The switch would change the node number if the command line were applied; the node
        // number checked below must still be 1.
        SetProgramParameters({"/N7"});
        // The bad line stands between two MAXTIME lines, so the value left in door tells where
        // reading stopped.
        EXPECT_EQ(ReadControlLines({"MAXTIME 30", c.line, "MAXTIME 40"}), 0);
        // The report word for word, then the line that says which keyword and why.
        EXPECT_EQ(ScreenRowText(1), "ERROR: Invalid parameter");
        EXPECT_TRUE(Reports().starts_with(std::string("ERROR: Invalid parameter\n") + c.detail)) << Reports();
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
    // Exit code 1 is missingControlFileExitCode, which keeps this failure apart from the 0 of an
    // invalid parameter.
    EXPECT_EQ(RunProgram([] { ReadControlFile("Door.Ctl"); }), 1);
    EXPECT_EQ(ScreenText(), "ERROR: Configuration file, Door.Ctl, is missing!\nLooked for Door.Ctl and quil.ctl in " +
                                TestDirectory());
    EXPECT_EQ(BellCount(), 4);
    const auto& events = SpeakerEvents();
    // An assertion that stops the test, because front and back below need a list that is not
    // empty.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().atMs, events.front().atMs);  // the wait comes after the last bells
    EXPECT_GE(MonotonicMs(), events.back().atMs + 2000);
    EXPECT_TRUE(exitProcedureRan);
    EXPECT_EQ(door.nodeNumber, 1);
}

TEST_F(ControlFileTest, FallbackFileWhenTheFirstIsMissing) {
    // The reader asks for quil.ctl in lower case, so this also checks that file names match in any
    // case.
    WriteTestFile("QUIL.CTL", DosText({"BBSTYPE SPITFIRE", "SYSOPFIRST Dana"}));
    PrepareStartUp();
    ASSERT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(door.boardType, 12);
    EXPECT_EQ(door.sysopFirstName, "Dana");
    EXPECT_EQ(ScreenText(), "");

    ResetEverything();
    WriteTestFile("Tolvane.Ctl", DosText({"BBSTYPE WWIV"}));
    PrepareStartUp();
    ASSERT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    EXPECT_EQ(door.boardType, 5);
    // The default name, and not Dana, shows that the fallback file had no part in this read.
    EXPECT_EQ(door.sysopFirstName, "OSKEL");
}

TEST_F(ControlFileTest, SettingsComeBackToDefaultsOnEveryRead) {
    // ReadControlLines does not touch these three fields before the read, so only SetDefaults can
    // bring them back.
    door.maxTime = 5;
    door.useFossil = true;
    door.sysopFirstName = "Left over";
    ASSERT_EQ(ReadControlLines({"; nothing"}), 0);
    ExpectDefaults();
}

TEST_F(ControlFileTest, BadInputNeverCrashesTheReader) {
    // A fixed seed makes the noise the same on every run, so a failure can be repeated.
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
        // This holds whether the noise is ignored or happens to form an invalid parameter, since
        // both give 0.
        EXPECT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    }
    EXPECT_EQ(door.maxTime, 9);
    EXPECT_EQ(door.portAddresses[0], 0x3F);  // a last line without its line end still counts
    // The line breaks off before the IRQ, so that half is reported and keeps its built-in value.
    EXPECT_EQ(door.portIrqs[0], 4);
}

// The sample shipped with the door documents the defaults and runs the local logon.
TEST_F(ControlFileTest, ShippedSampleStatesTheDefaults) {
    std::ifstream sample(std::string(TOLVANE_SOURCE_DIR) + "/demo/tolvane.ctl", std::ios::binary);
    // Stops the test if the sample cannot be opened. Going on would write an empty control file,
    // which also yields every default and would pass.
    ASSERT_TRUE(sample.good());
    WriteTestFile("tolvane.ctl", std::string(std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>()));
    PrepareStartUp();
    ASSERT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
    ExpectDefaults();
    EXPECT_EQ(ScreenText(), "");
}

// The report is the same for every set-up error: bells, the line, bells, a two-second pause.
// The first report of a value that does not read pauses as a set-up error does; later ones in
// the same read do not, so a file full of them cannot hold up the start for minutes.
TEST_F(ControlFileTest, OnlyTheFirstUnreadableValuePauses) {
    Lines lines;
    // The two kinds of line alternate because numbers and ports report through the same Warn and
    // must share one pause. "PORT1 0 0" fails in both halves but is one report, so 40 lines give
    // 40 reports.
    for (int i = 0; i < 40; ++i) lines.push_back(i % 2 == 0 ? "MAXTIME x" : "PORT1 0 0");
    const std::uint64_t startMs = MonotonicMs();
    ASSERT_EQ(ReadControlLines(lines), 0);
    EXPECT_EQ(SetUpReports().size(), 40u);
    EXPECT_GE(MonotonicMs() - startMs, 2000u);
    // One pause takes 2000 ms; a second one would reach this limit.
    EXPECT_LT(MonotonicMs() - startMs, 4000u);
    ResetEverything();
    const std::uint64_t againMs = MonotonicMs();
    // ReadControlFile clears warnedThisRead as it starts, so the first report of this second read
    // pauses again.
    ASSERT_EQ(ReadControlLines({"MAXTIME x"}), 0);
    EXPECT_GE(MonotonicMs() - againMs, 2000u) << "each read pauses for its first report";
}

TEST_F(ControlFileTest, ConfigErrorDoesNotEndTheProgram) {
    SetWindow(1, 1, 80, 24);
    StandardWrite("before");
    const std::uint64_t started = MonotonicMs();
    // ConfigError returns to its caller, which is why ReadControlFile calls EndProgram itself
    // after it.
    ConfigError("Something is wrong");
    StandardWrite("after");
    // The report starts at the cursor, without a new line before it, and ends its own line, so the
    // next text goes to row 2.
    EXPECT_EQ(ScreenRowText(1), "beforeERROR: Something is wrong");
    EXPECT_EQ(ScreenRowText(2), "after");
    EXPECT_EQ(BellCount(), 4);
    // An exact match works only while the clock moves by the waits alone and not by the running
    // time of the test.
    EXPECT_EQ(MonotonicMs() - started, 2000u);
}
}  // namespace
