/*
 * Checks the number and name helpers, the line reader, the steps ReadDropFile adds after a reader,
 * and how the readers behave on absent or malformed files. Most tests walk a table of cases and
 * name the failing one in the output. The tables that run a reader call ResetEverything for each
 * case, because door is global and would otherwise carry values from one case into the next.
 */
#include <climits>
#include <random>

#include "dropfiles/readers.h"
#include "support/drop_file_test.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"

namespace {
using DropFileTest = DoorTest;

// Leading blanks are skipped, but a trailing blank or other stray character turns the whole text
// into 0, which is why ReadPcboardSys strips its padded speed field first. A $ introduces
// hexadecimal, and $FFFFFFFF fills all 32 bits and so reads as -1. A number that does not fit
// gives 0; it is not clamped to the nearest limit.
TEST_F(DropFileTest, TextToNumberFollowsTheNumberRule) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"120", 120},          {" 120", 120},          {"120 ", 0},         {"12a", 0},
        {"", 0},               {"   ", 0},             {"-3", -3},          {"+7", 7},
        {"$1F", 31},           {"$1f", 31},            {"-$10", -16},       {"$", 0},
        {"-", 0},              {"+-1", 0},             {"1F", 0},           {"\t5", 0},
        {"2147483647", INT_MAX}, {"2147483648", 0},    {"-2147483648", INT_MIN}, {"99999999999", 0},
        {"$FFFFFFFF", -1},     {"$100000000", 0},      {"0000000000000000000042", 42}, {"1 2", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(DropFileTest, NumberToTextHasNoSignBlankOrLeadingZero) {
    EXPECT_EQ(NumberToText(0), "0");
    EXPECT_EQ(NumberToText(1), "1");
    EXPECT_EQ(NumberToText(12), "12");
    // The largest unsigned 32-bit value would come out as -1 if it were handled as signed.
    EXPECT_EQ(NumberToText(4294967295u), "4294967295");
}

TEST_F(DropFileTest, ToUpperChangesOnlyAsciiLetters) {
    EXPECT_EQ(ToUpper("Mary-Ann o'Neil 3rd {z}"), "MARY-ANN O'NEIL 3RD {Z}");
    // The characters ` @ [ { sit directly beside the ASCII letter ranges, so a range test that is
    // off by one shows up here.
    EXPECT_EQ(ToUpper("\x84\x94\x81 `@[{"), "\x84\x94\x81 `@[{");  // code page 437 letters stay
}

TEST_F(DropFileTest, SplitNameDropsEveryBlankAfterTheFirstWord) {
    const struct {
        const char* text;
        const char* first;
        const char* last;
    } cases[] = {
        {"JOHN SMITH", "JOHN", "SMITH"}, {"MARY ANN LEE", "MARY", "ANNLEE"}, {" BOB", "", "BOB"},
        {"CHER", "CHER", ""},            {"A  B ", "A", "B"},                {"", "", ""},
        {"JO\tANN X", "JO\tANN", "X"},  // only the blank separates
    };
    for (const auto& c : cases) {
        // Both start with text in them, so the cases that expect an empty half also prove that
        // SplitName overwrites its targets.
        ShortText<30> first = "old", last = "old";
        SplitName(c.text, first, last);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
    }
    ShortText<30> first, last;
    // Each half is ten characters too long for its target; the surplus of the first name must be
    // dropped and not run over into the last name.
    SplitName(std::string(40, 'F') + " " + std::string(40, 'L'), first, last);
    EXPECT_EQ(first, std::string(30, 'F'));
    EXPECT_EQ(last, std::string(30, 'L'));
}

// CR, LF and CR LF each end a line, and an LF belongs to a CR only when it follows it directly. In
// "ONE\r\r\nTWO" the first CR ends ONE, and the second CR together with its LF ends an empty line.
// Ctrl-Z counts as the end of the file wherever it stands, so the bytes behind it are not read.
TEST_F(DropFileTest, ReadTextLineKeepsDosLineRules) {
    const struct {
        const char* name;
        // A std::string with an explicit length, because a NUL would cut a plain C string short.
        std::string bytes;
        Lines lines;  // the reads that follow, then empty texts for ever
    } cases[] = {
        {"CR LF", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
        {"CR alone", "ONE\rTWO\r", {"ONE", "TWO"}},
        {"last line without a line end", "ONE\r\nTWO", {"ONE", "TWO"}},
        {"LF alone, as saved on Linux", "ONE\nTWO\nTHREE", {"ONE", "TWO", "THREE"}},
        {"only one LF after a CR belongs to it", "ONE\r\n\nTWO\r\n", {"ONE", "", "TWO"}},
        {"CR CR LF is an empty line", "ONE\r\r\nTWO", {"ONE", "", "TWO"}},
        {"LF CR is two line ends", "ONE\n\rTWO", {"ONE", "", "TWO"}},
        {"all three mixed", "ONE\nTWO\rTHREE\r\nFOUR\n", {"ONE", "TWO", "THREE", "FOUR"}},
        {"Ctrl-Z ends the file mid-line", "ONE\r\nTW\x1AO\r\nTHREE\r\n", {"ONE", "TW"}},
        {"Ctrl-Z behind a CR", "ONE\r\x1ATWO\r\n", {"ONE"}},
        {"NULs are characters", std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile("lines.txt", c.bytes);
        TextFile file;
        // Opened in upper case although it was written in lower case, so the open has to ignore
        // case as DOS does.
        ASSERT_TRUE(OpenTextFile(file, "LINES.TXT"));
        for (const std::string& expected : c.lines) {
            // Asked before each read: the end must not be reported while a line is still to come,
            // even one without a line end.
            EXPECT_FALSE(TextFileEnded(file));
            EXPECT_EQ(ReadTextLine(file).str(), expected);
        }
        EXPECT_TRUE(TextFileEnded(file));
        // Reads past the end keep giving empty text, so a reader can work through a truncated file
        // without testing for its end at each field.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadTextLine(file).str(), "");
    }
}

// A line is cut to the 255 characters its ShortText holds, but the read still moves on to the next
// line. If the other 45 of the 300 characters stayed in the file, they would come back as a line
// of their own and shift every later field by one.
TEST_F(DropFileTest, ReadTextLineCutsLongLinesAt255AndSkipsTheRest) {
    WriteTestFile("long.txt", std::string(300, 'x') + "\r\nNEXT\r\n" + std::string(1 << 20, 'y') + "\r\nLAST\r\n");
    TextFile file;
    ASSERT_TRUE(OpenTextFile(file, "long.txt"));
    EXPECT_EQ(ReadTextLine(file).str(), std::string(255, 'x'));
    EXPECT_EQ(ReadTextLine(file).str(), "NEXT");
    EXPECT_EQ(ReadTextLine(file).str(), std::string(255, 'y'));
    EXPECT_EQ(ReadTextLine(file).str(), "LAST");
}

TEST_F(DropFileTest, TheFileTellsWhichLineEndsItHadAndWhichLineWasReadLast) {
    const struct {
        const char* name;
        std::string bytes;
        // A set of bits, one for each kind of line end met during the reads.
        std::uint8_t lineEnds;
    } cases[] = {
        {"DOS", "A\r\nB\r\n", lineEnd::crLf},
        {"Linux", "A\nB\n", lineEnd::lineFeed},
        {"a CR at the very end is no CR line end", "A\r\nB\r", lineEnd::crLf},
        {"mixed", "A\nB\r\nC\rD", lineEnd::lineFeed | lineEnd::crLf | lineEnd::cr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile("ends.txt", c.bytes);
        TextFile file;
        ASSERT_TRUE(OpenTextFile(file, "ends.txt"));
        SkipTextLines(file, 2);
        EXPECT_EQ(file.linesRead, 2);
        EXPECT_FALSE(file.lastLineMissing);
        // The longest of these files has four lines, so five reads run past the end of each one.
        // linesRead goes on counting the missing lines, and lastLineMissing is what tells them
        // from empty ones.
        SkipTextLines(file, 3);
        EXPECT_EQ(file.linesRead, 5);
        EXPECT_TRUE(file.lastLineMissing);
        EXPECT_EQ(file.lineEndsSeen, c.lineEnds);
    }
}

TEST_F(DropFileTest, CommonStepsAfterEveryReader) {
    const struct {
        const char* name;
        std::int16_t minutes;
        // Unsigned, while the minutes are signed. As a signed 16-bit number 65535 would be -1, and
        // 32767 minutes would wrongly be cut down to it; compared on 32 bits they stay as they
        // are.
        std::uint16_t maxTime;
        std::uint8_t graphics;
        std::int16_t minutesAfter;
        bool userAnsi;
    } cases[] = {
        {"cut to MAXTIME", 1440, 999, 3, 999, true},
        {"negative minutes stay", -5, 999, 4, -5, true},
        {"MAXTIME 0 caps every positive value", 10, 0, 5, 0, true},
        {"MAXTIME above the signed range", 32767, 65535, 2, 32767, false},
        {"ASCII screens are not ANSI", 60, 999, 2, 60, false},
        {"no graphics read", 60, 999, 0, 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        UseBoard(boardSysop);  // reads no file: the fields below are what a reader would leave
        // Node 0 and the speed of 2400 are there to be replaced: the free-node step has to supply
        // a node, and the speed is cleared before the board type is looked up.
        door.nodeNumber = 0;
        door.baudRate = 2400;
        door.userFirstName = "mary ann";
        door.userLastName = "o'neil";
        door.minutesAllowed = c.minutes;
        door.maxTime = c.maxTime;
        door.graphicsMode = c.graphics;
        ReadDropFile();
        EXPECT_EQ(door.baudRate, 0);
        EXPECT_EQ(door.nodeNumber, 1);
        EXPECT_EQ(door.userFirstName, "MARY ANN");
        EXPECT_EQ(door.userLastName, "O'NEIL");
        EXPECT_EQ(door.minutesAllowed, c.minutesAfter);
        EXPECT_EQ(door.userAnsi, c.userAnsi);
        // A speed of 0 does not by itself switch on local mode; that is left to the readers and
        // the local set-up.
        EXPECT_FALSE(door.localMode);
    }
}

// SYSOP has no row in the reader table, so the common steps work on empty names and graphics mode
// 0. They must cope with that and write nothing to the screen.
TEST_F(DropFileTest, SysopBoardAtLoadLeavesTheCallerEmpty) {
    UseBoard(boardSysop);
    ReadDropFile();
    EXPECT_TRUE(door.userFirstName.empty());
    EXPECT_EQ(door.graphicsMode, 0);
    EXPECT_FALSE(door.userAnsi);
    EXPECT_FALSE(door.localMode);
    EXPECT_EQ(ScreenText(), "");
}

// Kept outside the test because the lambda handed to SetExitProc captures nothing and can reach
// only static storage.
bool exitProcedureRan = false;

TEST_F(DropFileTest, MissingDropFileIsReportedAndEndsWithCodeZero) {
    const struct {
        std::uint8_t boardType;
        const char* progress;  // written before the open, or empty
        const char* message;
        const char* file;  // as the reader names it, in the drop-file directory
    } cases[] = {
        {boardDoorSys, "Opening \"DOOR.SYS\".", "Cannot load DOOR.SYS", "DOOR.SYS"},
        {boardQuick, "", "Can't open DORINFO12.DEF", "DORINFO12.DEF"},
        {boardPcb12, "", "Can't read system file PCBOARD.SYS", "PCBOARD.SYS"},
        {boardPcb14, "", "... Unable to open pcboard.sys file...", "PCBoard.Sys"},
        {boardPcb15, "", "... Unable to open pcboard.sys file...", "PCBoard.Sys"},
        {boardWwiv, "Opening file \"Chain.txt\"", "Error in opening \"Chain.txt\"", "chain.txt"},
        {boardCallinfo, "Opening file \"Callinfo.bbs\".", "Error in opening \"Callinfo.bbs\"", "callinfo.bbs"},
        {boardPhoenix, "Opening file \"info.bbs\"", "Error in opening \"info.bbs\"", "info.bbs"},
        {boardSpitfire, "Opening \"SFDOORS.DAT\".", "Cannot load SFDOORS.DAT", "SFDOORS.DAT"},
        {boardTwoAm, "Opening JUMPER.DAT", "Cannot open JUMPER.DAT", "JUMPER.DAT"},
        {boardDoor32, "Opening \"DOOR32.SYS\".", "Error in opening \"DOOR32.SYS\"", "DOOR32.SYS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ResetEverything();
        UseBoard(c.boardType);
        // A two-digit node, so that the DORINFO case shows the whole number going into the file
        // name.
        door.nodeNumber = 12;
        door.dropFilePath = "node12\\";
        // A reader that ignored the node, or used just its first digit, would find this file and
        // the DORINFO12.DEF case would not report a failure.
        WriteTestFile("node12/DORINFO1.DEF", "the wrong node's file\r\n");
        exitProcedureRan = false;
        SetExitProc([] { exitProcedureRan = true; });

        EXPECT_EQ(ReadDropFileAsProgram(), 0);
        // The message word for word, then the host path that was tried.
        const std::string report = std::string("ERROR: ") + c.message + "\n" + "Could not open " + TestDirectory() +
                                   "/node12/" + c.file;
        // An empty progress text means that the reader writes nothing before the open, so no line
        // break may stand in front of the report.
        EXPECT_EQ(ScreenText(), *c.progress ? std::string(c.progress) + "\n" + report : report);
        EXPECT_EQ(BellCount(), 4);
        EXPECT_GE(MonotonicMs(), 2000u);
        // Ending on an error must still run the registered exit procedure, or its clean-up would
        // be skipped whenever a drop file is missing.
        EXPECT_TRUE(exitProcedureRan);
    }
}

// Every reader meets files no board writes: it must neither crash nor read out of bounds.
TEST_F(DropFileTest, BadInputNeverCrashesAReader) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(1995);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    std::string crowded;  // many short lines of noise without Ctrl-Z, so every line gets read
    // The letter behind the digits makes each line fail the number rule, so a whole line read as a
    // number gives 0.
    for (int i = 0; i < 64; ++i) crowded += std::to_string(random()) + std::string(1, static_cast<char>(random() % 26 + 'A')) + "\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"empty", ""},
        {"random bytes", noise},
        {"random lines", crowded},
        {"a 1 MB line", std::string(1 << 20, '7') + "\r\n"},
        {"NULs", std::string(600, '\0')},
        {"blanks and CRs", std::string(300, ' ') + std::string(300, '\r')},
        {"ends mid-line", "COM2:\r\n38400\r\n8\r\n1\r\n384"},
    };
    const struct {
        std::uint8_t boardType;
        const char* fileName;
    } readers[] = {
        {boardDoorSys, "DOOR.SYS"},       {boardQuick, "DORINFO1.DEF"},    {boardPcb12, "PCBOARD.SYS"},
        {boardPcb14, "PCBOARD.SYS"},      {boardPcb15, "PCBOARD.SYS"},     {boardWwiv, "CHAIN.TXT"},
        {boardCallinfo, "CALLINFO.BBS"},  {boardPhoenix, "INFO.BBS"},      {boardSpitfire, "SFDOORS.DAT"},
        {boardTwoAm, "JUMPER.DAT"},       {boardDoor32, "DOOR32.SYS"},
    };
    // Eleven readers times seven inputs make 77 runs, each starting from a fresh state.
    for (const auto& reader : readers)
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(reader.fileName) + ": " + input.name);
            ResetEverything();
            UseBoard(reader.boardType);
            // With this set, ReadDorinfo adds 2 and not 1 to the graphics byte, which takes its
            // other branch.
            door.color1 = true;
            WriteTestFile(reader.fileName, input.bytes);
            EXPECT_EQ(ReadDropFileAsProgram(), 0);
            const bool record = reader.boardType == boardPcb12 || reader.boardType == boardPcb14 ||
                                reader.boardType == boardPcb15;
            // The PCBoard readers need a full 128-byte record. The empty input and the 23 bytes of
            // "ends mid-line" fall short and must be reported; the other inputs are long enough to
            // be decoded, whatever they hold.
            const bool shortRecord = record && input.bytes.size() < 128;
            // None of these inputs starts with a comm type DOOR32.SYS knows.
            const bool reported = shortRecord || reader.boardType == boardDoor32;
            EXPECT_EQ(ScreenText().find("ERROR: ") != std::string::npos, reported);
            // The name fields hold 30 characters, so even a name taken from the 1 MB line has to
            // be cut to that.
            EXPECT_LE(door.userFirstName.size(), 30u);
            // Noise can produce any graphics mode, so the flag is checked against the mode that
            // was read and not against a fixed value.
            EXPECT_EQ(door.userAnsi, door.graphicsMode >= 3);
            EXPECT_NE(door.nodeNumber, 0);
        }
}
}  // namespace
