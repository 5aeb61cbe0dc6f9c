#include "runtime/screen_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/output.h"
#include "support/door_test.h"
#include "support/rip_test.h"
#include "support/scripted_fossil.h"

namespace {
constexpr char ctrlC = 3, ctrlK = 11, ctrlS = 19, ctrlZ = 26;
const std::string prompt = "Continue,Stop,Non-stop ? ";
// The caller gets 26 backspaces after the 25-character prompt and no blanks, so the next text from
// the file starts over it. The tests compare bytes exactly, so one backspace more or less fails
// them.
const std::string promptErased = prompt + std::string(26, '\b');

// Lines "Line 01" ... each with CR LF.
std::string Lines(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) text += "Line " + std::string(n < 10 ? "0" : "") + std::to_string(n) + "\r\n";
    return text;
}

struct ScreenFileTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        InstallScriptedFossil();
        SetWindow(1, 1, screenColumns, screenLines - 1);
        door.localColor = true;
        // With RIP as the mode, a name without extension is searched through the longest list,
        // from .MUS down.
        door.graphicsMode = graphicsRip;
    }
    static void RemoveTestFile(const std::string& name) {
        std::filesystem::remove(std::filesystem::path(TestDirectory()) / name);
    }
    // A key from the caller that arrives once the door waits, not while it is still sending.
    static void AnswerLater(std::string_view keys, std::uint64_t afterMs = 1) {
        // ReceiveAt takes an absolute time, so the delay counts from this call and not from the
        // moment the door begins to wait.
        Fossil().ReceiveAt(MonotonicMs() + afterMs, keys);
    }
    // FOSSIL function 09h purges the output buffer; an abort must use it, ordinary keys must not.
    static bool Purged() {
        return std::any_of(Fossil().calls.begin(), Fossil().calls.end(),
                           [](const RegisterRecord& r) { return r.ah() == 0x09; });
    }
};

struct SearchCase {
    int mode;
    std::vector<std::string> order;  // the files tried, first to last
};

TEST_F(ScreenFileTest, NamesWithoutExtensionAreSearchedFromTheCallersModeDown) {
    const std::vector<SearchCase> cases = {
        {5, {"screen.MUS", "screen.ANS", "screen.ASC", "screen"}},
        {4, {"screen.MUS", "screen.ANS", "screen.ASC", "screen"}},
        {3, {"screen.ANS", "screen.ASC", "screen"}},
        {2, {"screen.ASC", "screen"}},
        {1, {"screen"}},
        {0, {"screen"}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        door.graphicsMode = static_cast<std::uint8_t>(c.mode);
        for (const char* file : {"screen.MUS", "screen.ANS", "screen.ASC", "screen"})
            WriteTestFile(file, std::string("[") + file + "]");
        // Each round deletes the file just shown, so the next call has to fall back to the next
        // name. In mode 3 that runs screen.ANS, screen.ASC, screen.
        for (const std::string& expected : c.order) {
            Fossil().sent.clear();
            ShowScreenFile("screen");
            EXPECT_EQ(Fossil().sent, "[" + expected + "]");
            RemoveTestFile(expected);
        }
        // In modes below 4 screen.MUS is still on disk here, and in modes 0 and 1 so are .ANS and
        // .ASC. The missing-file line therefore also proves that files above the caller's mode are
        // not tried.
        Fossil().sent.clear();
        ShowScreenFile("screen");
        EXPECT_EQ(Fossil().sent, "File screen missing - please inform sysop\r\n");
        for (const char* file : {"screen.MUS", "screen.ANS", "screen.ASC", "screen"}) RemoveTestFile(file);
    }
}

TEST_F(ScreenFileTest, ErrorIsTheLastResortOfTheSearchButNotOfAnExactName) {
    WriteTestFile("ERROR", "no such screen");
    ShowScreenFile("screen");
    EXPECT_EQ(Fossil().sent, "no such screen");

    Fossil().sent.clear();
    // ERROR is still on disk from the first half. An exact name must fall back neither to it nor
    // to the same name with another extension.
    WriteTestFile("menu.ANS", "not this one");
    ShowScreenFile("menu.rip");
    EXPECT_EQ(Fossil().sent, "File menu.rip missing - please inform sysop\r\n");
    EXPECT_NE(ScreenText().find("File menu.rip missing - please inform sysop"), std::string::npos);
}

// Before a RIP screen the flow sets black on black; the line says what is missing in light red on
// both screens, the flow's colour comes back after it, and the log has it.
TEST_F(ScreenFileTest, TheMissingFileLineShowsWhereTheColourWouldHideIt) {
    SetWindow(1, 1, screenColumns, screenLines - 1);
    door.localColor = true;
    SetForeground(0);
    Fossil().sent.clear();
    ShowScreenFile("page.rip");
    EXPECT_EQ(Fossil().sent, "\x1b[1;31mFile page.rip missing - please inform sysop\r\n\x1b[0;30m");
    EXPECT_EQ(ScreenRowText(1), "File page.rip missing - please inform sysop");
    EXPECT_EQ(ScreenCellAt(1, 1).attribute, 0x0C);
    EXPECT_EQ(door.currentForeground, 0);
    EXPECT_NE(FileContents(TestDirectory() + "/tolvane.log").find(": screen file page.rip missing\n"), std::string::npos);
}

TEST_F(ScreenFileTest, TheMissingFileLineLeavesTheLocalModeAsItWas) {
    // Both states are needed: starting from false alone, a call that simply cleared the flag would
    // pass.
    for (const bool localAnsi : {false, true}) {
        door.localAnsi = localAnsi;
        ShowScreenFile("nothing.rip");
        EXPECT_EQ(door.localAnsi, localAnsi);
    }
}

struct MoreCase {
    std::string name;
    int graphicsMode;
    std::string file;      // name to show
    int lines;             // lines in the file
    std::string answers;   // one key for each prompt
    std::string expected;  // what the caller receives before the closing colour reset
};

TEST_F(ScreenFileTest, TheMorePromptComesAfterEvery23LinesUnlessNonStop) {
    const std::vector<MoreCase> cases = {
        {"23 lines end without a prompt", 5, "page.rip", 23, "", Lines(1, 23)},
        {"any other key goes on to the next prompt", 5, "page.rip", 50, "xx",
         Lines(1, 23) + promptErased + Lines(24, 46) + promptErased + Lines(47, 50)},
        {"N shows the rest without prompts", 5, "page.rip", 60, "N",
         Lines(1, 23) + promptErased + Lines(24, 60)},
        {"n as N", 5, "page.rip", 60, "n", Lines(1, 23) + promptErased + Lines(24, 60)},
        {"S shows nothing more", 5, "page.rip", 30, "S", Lines(1, 23) + promptErased},
        {"s as S", 5, "page.rip", 30, "s", Lines(1, 23) + promptErased},
        {"a found .ANS file is non-stop", 3, "page", 30, "", Lines(1, 30)},
        {"a found .ASC file is non-stop", 2, "page", 30, "", Lines(1, 30)},
        {"a found bare name is not", 3, "plain", 30, "x", Lines(1, 23) + promptErased + Lines(24, 30)},
    };
    for (const MoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        InstallScriptedFossil();
        door.graphicsMode = static_cast<std::uint8_t>(c.graphicsMode);
        door.currentForeground = 0;  // as the door sets it before a RIP screen
        const std::string body = Lines(1, c.lines);
        WriteTestFile("page.rip", body);
        WriteTestFile("page.ANS", body);
        WriteTestFile("page.ASC", body);
        WriteTestFile("plain", body);
        // Each answer arrives while its prompt waits, a second apart.
        for (std::size_t i = 0; i < c.answers.size(); ++i) AnswerLater(c.answers.substr(i, 1), 1000 * (i + 1));
        ShowScreenFile(c.file);
        EXPECT_EQ(Fossil().sent, c.expected + "\x1b[0m");
        EXPECT_EQ(Fossil().Pending(), 0u);
        EXPECT_EQ(ScreenText().find("Continue"), std::string::npos) << "the prompt is erased locally";
    }
    // After S the screen goes no further: the key check of the character in hand takes one more
    // key, and the rest wait for the next reader.
    ResetEverything();
    InstallScriptedFossil();
    door.graphicsMode = 5;
    door.currentForeground = 0;
    WriteTestFile("page.rip", Lines(1, 30));
    AnswerLater("Sqr", 1000);
    ShowScreenFile("page.rip");
    EXPECT_EQ(Fossil().sent, Lines(1, 23) + promptErased + "\x1b[0m");
    EXPECT_EQ(Fossil().Pending(), 1u) << "the r is still on the line";
}

// A stop at the more-prompt looks at the file once more, as the turn of every character does:
// where the block is used up, that is a read and the carrier's check with it, so a caller who
// answers S and hangs up ends the door there, whichever byte of a block brought the prompt.
TEST_F(ScreenFileTest, AStopAtTheMorePromptStillChecksTheCarrierAtTheBlocksEnd) {
    constexpr std::size_t block = 512;
    for (const std::size_t promptAt : {block - 1, block - 2}) {
        SCOPED_TRACE(promptAt);
        ResetEverything();
        InstallScriptedFossil();
        door.graphicsMode = 5;
        door.currentForeground = 0;
        // 23 lines ending at promptAt: the character there brings the prompt.
        const std::string rest = Lines(2, 23);
        const std::string first = std::string(promptAt - rest.size() - 2, 'x') + "\r\n";
        WriteTestFile("page.rip", first + rest + "more\r\n");
        const std::uint64_t answerAt = MonotonicMs() + 1000;
        AnswerLater("S", 1000);
        Fossil().carrierLostAtMs = answerAt + 2;
        static bool returned;
        returned = false;
        RunProgram([] {
            ShowScreenFile("page.rip");
            returned = true;
        });
        EXPECT_EQ(returned, promptAt != block - 1) << "only a used-up block is read again";
        EXPECT_EQ(door.carrierLost, promptAt == block - 1);
    }
}

TEST_F(ScreenFileTest, CtrlSPausesOneCharacterAtATimeAndCtrlCOrCtrlKCutsItShort) {
    for (const char abortKey : {ctrlC, ctrlK}) {
        SCOPED_TRACE(abortKey == ctrlC ? "Ctrl-C" : "Ctrl-K");
        ResetEverything();
        InstallScriptedFossil();
        door.currentForeground = 0;
        WriteTestFile("pause.rip", "abcdef");
        const std::uint64_t start = MonotonicMs();
        // This key is waiting before the first character goes out, so the pause begins at once.
        // The next one, at 100 ms, both releases a and starts the new pause.
        Fossil().Receive(std::string(1, ctrlS));
        AnswerLater(std::string(1, ctrlS), 100);
        AnswerLater(std::string(1, abortKey), 300);
        ShowScreenFile("pause.rip");
        // a waits for the second Ctrl-S, which pauses b until the abort key.
        EXPECT_EQ(Fossil().sent, "a\r\n") << "no colour reset on this path";
        // The abort key arrives at 300 ms; a shorter run would mean that the second pause did not
        // hold.
        EXPECT_GE(MonotonicMs() - start, 300u);
        EXPECT_TRUE(Purged());
        EXPECT_FALSE(door.localAnsi);
    }
}

TEST_F(ScreenFileTest, InLocalModeTheScreenIsTheSysopsAloneAndTheLineIsLeftAlone) {
    door.localMode = true;
    WriteTestFile("local.rip", "Local text");
    Fossil().Receive("x");
    ShowScreenFile("local.rip");
    EXPECT_EQ(ScreenRowText(1), "Local text");
    EXPECT_EQ(Fossil().sent, "");
    EXPECT_EQ(Fossil().Pending(), 1u) << "no key is looked for on the line";
}

TEST_F(ScreenFileTest, OtherKeysDuringTheDisplayAreReadAndDropped) {
    WriteTestFile("keys.rip", "abc");
    // Both keys are there before the display starts, and both are gone after three characters:
    // what the caller types ahead does not survive a screen.
    Fossil().Receive("zy");
    ShowScreenFile("keys.rip");
    EXPECT_EQ(Fossil().sent, "abc");
    EXPECT_EQ(Fossil().Pending(), 0u);
    EXPECT_FALSE(Purged());
}

TEST_F(ScreenFileTest, CtrlZEndsTheFileAcrossBlocks) {
    const std::string shown(1500, 'x');
    // Ctrl-Z is the DOS end-of-file mark. Neither the mark nor the text behind it may be sent,
    // even this far into the file.
    WriteTestFile("long.rip", shown + ctrlZ + "hidden");
    ShowScreenFile("long.rip");
    EXPECT_EQ(Fossil().sent, shown);
}

TEST_F(ScreenFileTest, ScreenFilesRenderLocallyThroughTheInterpreterAndKeepTheColourRecord) {
    door.localAnsi = false;
    WriteTestFile("colour.ans", "\x1b[1;31mRed\x1b[44m!");
    ShowScreenFile("colour.ans");
    EXPECT_EQ(ScreenRowText(1), "Red!");
    // Bright red is 4 + 8 = 0x0C in a DOS attribute. Blue background is colour 1 in the high half,
    // so the exclamation mark has 0x10 + 0x0C = 0x1C.
    EXPECT_EQ(ScreenCellAt(1, 1).attribute, 0x0C);
    EXPECT_EQ(ScreenCellAt(4, 1).attribute, 0x1C);
    EXPECT_FALSE(door.localAnsi);
    // The file's own colour codes do not reach this record, although they changed the colour on
    // both screens.
    EXPECT_EQ(door.currentForeground, 7);
    EXPECT_EQ(Fossil().sent, "\x1b[1;31mRed\x1b[44m!") << "the colour was 7 already: nothing is added";
}

// The sysop's screen shows RIP lines as their words (texts in their drawing colour, black as light
// grey, button labels in white) in the order of the caller's screen, up to the next text; every
// other byte, whatever the file's name, goes through the local ANSI interpreter as before, and
// the caller gets the file byte for byte.
TEST_F(ScreenFileTest, RipLinesShowLocallyAsTheirWordsAndTheCallerGetsTheFileUnchanged) {
    const std::string file =
        "\x1b[1;33mANSI art\r\n"
        "!|*\r\n"
        "!|c0B|@0A0ATitle\r\n"
        "!|c00\r\n"
        "!|@0A0AOn a face\r\n"
        "!|1B00000201DU0200080F080700000C07000000\r\n"
        "!|1U4G3CDB4G3400<>Page  (p)<>p\r\n"
        "!|@0A0ALong \\\r\nline\r\n"
        "Wow!|not RIP\r\n"
        "!alone\r\n"
        "!|#|#|#\r\n";
    struct Row {
        std::string text;
        std::uint8_t attribute;
    };
    const std::vector<Row> rows = {
        {"ANSI art", 0x0E},    {"Title", 0x0B},        {"On a face", 0x07}, {"Long line", 0x07},
        {"[Page  (p)]", 0x0F}, {"Wow!|not RIP", 0x0E}, {"!alone", 0x0E},    {"", 0x07},
    };
    for (const char* name : {"mixed.rip", "mixed.ans"}) {
        SCOPED_TRACE(name);
        ResetEverything();
        InstallScriptedFossil();
        SetWindow(1, 1, screenColumns, screenLines - 1);
        door.localColor = true;
        WriteTestFile(name, file);
        ShowScreenFile(name);
        EXPECT_EQ(Fossil().sent, file);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const int row = static_cast<int>(r) + 1;
            EXPECT_EQ(ScreenRowText(row), rows[r].text) << "row " << row;
            for (int column = 1; column <= screenColumns; ++column) {
                const ScreenCell cell = ScreenCellAt(column, row);
                const bool text = column <= static_cast<int>(rows[r].text.size());
                EXPECT_EQ(cell.character, text ? static_cast<std::uint8_t>(rows[r].text[column - 1]) : ' ')
                    << "row " << row << " column " << column;
                if (text) {
                    EXPECT_EQ(cell.attribute, rows[r].attribute) << "row " << row << " column " << column;
                }
            }
        }
        EXPECT_EQ(CursorScreenRow(), 8);
        EXPECT_EQ(CursorScreenColumn(), 1);
    }
}

// Top to bottom, then left to right, as the caller reads the scene; a shadowed title once, in
// the colour of the text over its shadow; each scene's words at its end.
TEST_F(ScreenFileTest, TheSysopReadsAScenesWordsInTheOrderOfTheCallersScreen) {
    SetWindow(1, 1, screenColumns, screenLines - 1);
    door.localColor = true;
    WriteTestFile("order.rip", CrLfLines({"", "!|*|Y00000100", "!|c08|@5D0ETitle", "!|c0E|@5C0DTitle",
                                          "!|c0F|@5C5ALower", "!|@5C3AUpper, right|@0A3AUpper, left",
                                          "!|1B00000201DU0200080F080700000C07000000", "!|1U4G4GDB4W3400<>Page<>p",
                                          "!|m0A8W|TBottom", "!|#|#|#", "!|*|c0B|@0A0ANext scene", "!|#|#|#"}));
    ShowScreenFile("order.rip");
    const std::vector<std::string> rows = {"", "Title", "Upper, left", "Upper, right", "[Page]", "Lower", "Bottom",
                                           "Next scene"};
    for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(ScreenRowText(static_cast<int>(r) + 1), rows[r]) << r;
    EXPECT_EQ(ScreenCellAt(1, 2).attribute, 0x0E) << "the title's own colour, not its shadow's";
}

// Ctrl-A or Ctrl-B and "|" begin a RIP line in the middle of a text line, as "!|" does at its start.
TEST_F(ScreenFileTest, ARipLineBegunMidLineShowsAsItsWords) {
    for (const char* start : {"\x01|", "\x02|"}) {
        SCOPED_TRACE(static_cast<int>(start[0]));
        ResetEverything();
        InstallScriptedFossil();
        SetWindow(1, 1, screenColumns, screenLines - 1);
        WriteTestFile("mid.rip", std::string("\r\nplain ") + start + "*|c0F|@0A0AWords|#\r\nafter\r\n");
        ShowScreenFile("mid.rip");
        EXPECT_EQ(ScreenRowText(2), "plain");
        EXPECT_EQ(ScreenRowText(3), "Words");
        EXPECT_EQ(ScreenRowText(4), "after");
    }
}

TEST_F(ScreenFileTest, AMonochromeSysopScreenShowsTheWordsInTheFilesColours) {
    door.localColor = false;
    // The empty first line keeps its row, unlike a RIP line without words, which is why the text
    // is expected in row 2. With localColor off the 0E does not reach the cell, whose attribute
    // stays 0x07.
    WriteTestFile("mono.rip", "\r\n!|*|c0E|@0A0AYellow\r\nplain\r\n");
    ShowScreenFile("mono.rip");
    EXPECT_EQ(ScreenRowText(2), "Yellow");
    EXPECT_EQ(ScreenCellAt(1, 2).attribute, 0x07);
    EXPECT_EQ(ScreenRowText(3), "plain");
}

TEST_F(ScreenFileTest, AReadErrorInsideAnOpenFileEndsTheProgram) {
    // Reading the process's own memory at offset 0 fails although the file opens.
    if (!FileExists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    // The path has no extension, so the mode decides which names the search tries.
    door.graphicsMode = graphicsPlainText;
    // Static, so that the lambda can set it without a capture. It is cleared separately because a
    // static keeps its value when the test is repeated in one process.
    static bool returned;
    returned = false;
    EXPECT_EQ(RunProgram([] {
                  ShowScreenFile("/proc/self/mem");
                  returned = true;
              }),
              0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(Fossil().sent, "");
}

struct DetectRipTest : ScreenFileTest {
    void SetUp() override {
        ScreenFileTest::SetUp();
        // Taken after the base set-up, so that arrival times and Elapsed count from the same zero.
        start = MonotonicMs();
    }
    std::uint64_t Elapsed() const { return MonotonicMs() - start; }
    std::uint64_t start = 0;
};

TEST_F(DetectRipTest, AReplyBeginningWithRipAnswersAsSoonAsItsFourteenthCharacterArrives) {
    const std::string reply = "RIPSCRIP015400";
    // Fourteen characters 5 ms apart: the first arrives at 250 ms, the last at 250 + 5 * 13 = 315
    // ms. The bounds below show that the answer comes then, without waiting out the poll time.
    for (std::size_t i = 0; i < reply.size(); ++i) Fossil().ReceiveAt(start + 250 + 5 * i, reply.substr(i, 1));
    Fossil().ReceiveAt(start + 315, std::string(1, '\0'));  // a trailing NUL, as one terminal sends
    Fossil().ReceiveAt(start + 2000, "p");                  // the caller's first key is left alone
    EXPECT_TRUE(DetectRip());
    EXPECT_GE(Elapsed(), 315u);
    EXPECT_LE(Elapsed(), 320u);
    EXPECT_EQ(Fossil().sent, "\x1b[! \r\n");
    // Only the p due at 2000 ms remains, so the trailing NUL was taken along with the reply and
    // cannot pass for a key.
    EXPECT_EQ(Fossil().Pending(), 1u);
    const std::string rows = ScreenText();
    EXPECT_NE(rows.find("Checking for RIP\nRip Detected"), std::string::npos) << rows;
}

// A board's Enter may come before the terminal's reply, and a reply may come in pieces: either
// way the caller is RIP and no byte of the reply is left for the menu.
TEST_F(DetectRipTest, LineEndsBeforeTheReplyAndAReplyInPiecesStillDetectRip) {
    struct Arrival {
        std::uint64_t atMs;
        std::string bytes;
    };
    const std::vector<std::pair<std::string, std::vector<Arrival>>> cases = {
        {"CR before", {{0, "\r"}, {250, "RIPSCRIP015400"}}},
        {"CR LF before, in the same read", {{250, "\r\nRIPSCRIP015400"}}},
        {"NUL and LF before", {{0, std::string("\0\n", 2)}, {250, "RIPSCRIP015400"}}},
        {"in two reads after a CR", {{0, "\r"}, {240, "RIPSC"}, {300, "RIP015400"}}},
        {"in two reads, a NUL behind", {{240, "RIPSCRIP0"}, {260, std::string("15400\0", 6)}}},
    };
    bool first = true;
    for (const auto& [name, arrivals] : cases) {
        SCOPED_TRACE(name);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        for (const Arrival& arrival : arrivals) Fossil().ReceiveAt(start + arrival.atMs, arrival.bytes);
        EXPECT_TRUE(DetectRip());
        EXPECT_EQ(Fossil().Pending(), 0u);
        EXPECT_LT(Elapsed(), 400u);
    }
}

TEST_F(DetectRipTest, NoReplyCostsTheWholePollTime) {
    EXPECT_FALSE(DetectRip());
    EXPECT_GE(Elapsed(), 867u);  // 200 ms, then 667 polls of 1 ms
    EXPECT_LE(Elapsed(), 900u);
    EXPECT_EQ(Fossil().sent, "\x1b[! \r\n");
    EXPECT_EQ(ScreenText().find("Rip Detected"), std::string::npos);
}

// Only a reply whose first three characters are RIP counts; any other is consumed and not shown.
TEST_F(DetectRipTest, AnyOtherReplyIsConsumedAndNotShown) {
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"an ANSI device report", "\x1b[24;80R"},
        {"RI and then something else", "RIXSCRIP015400"},
        {"RIP further in", "xRIPSCRIP01540"},
    };
    for (const auto& c : cases) {
        ResetEverything();
        InstallScriptedFossil();
        start = MonotonicMs();
        Fossil().ReceiveAt(start + 250, c.reply);
        EXPECT_FALSE(DetectRip()) << c.name;
        EXPECT_EQ(Fossil().Pending(), 0u) << c.name;
        EXPECT_EQ(ScreenText().find(c.reply.substr(3)), std::string::npos) << c.name;
        EXPECT_EQ(ScreenText().find("Rip Detected"), std::string::npos) << c.name;
        EXPECT_EQ(Fossil().sent, "\x1b[! \r\n") << c.name;
    }
}

TEST_F(DetectRipTest, CarrierLossDuringTheProbeEndsTheDoor) {
    // 300 ms lies inside the polling, which runs from 200 to 867 ms.
    Fossil().carrierLostAtMs = start + 300;
    EXPECT_EQ(RunProgram([] { DetectRip(); }), 0);
    EXPECT_TRUE(door.carrierLost);
    EXPECT_NE(ScreenText().find("Carrier Dropped, returning to BBS."), std::string::npos);
    // The blank and CR LF seen in the other probes are sent only after the polling, so they are
    // absent here.
    EXPECT_EQ(Fossil().sent, "\x1b[!");
}

TEST_F(DetectRipTest, LocalModeProbesNothing) {
    door.localMode = true;
    EXPECT_FALSE(DetectRip());
    EXPECT_EQ(Fossil().sent, "");
    EXPECT_EQ(ScreenText().find("Checking"), std::string::npos);
    // Local mode must return before the first wait, not merely send nothing.
    EXPECT_EQ(Elapsed(), 0u);
}
}  // namespace
