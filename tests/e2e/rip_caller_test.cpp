// The whole door for a RIP caller, as a BBS runs it: the caller on a handed socket answers the
// RIP probe as a RIP terminal does, the sysop sits at the door's controlling terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rip/rip_session.h"
#include "support/board.h"
#include "support/board_session.h"
#include "support/caller_screen.h"
#include "support/rip_test.h"

namespace {
using Clock = std::chrono::steady_clock;

BoardFiles RipBoard(const std::string& moreSettings = "") {
    BoardFiles files;
    files.controlFile = "BBSTYPE DOORSYS\r\nFOSSIL\r\nSYSOPFIRST Oskel\r\nSYSOPLAST Varnek\r\n" + moreSettings;
    files.caller.baud = "0";
    files.caller.name = "Rita Ripley";
    files.caller.city = "Bergen";
    return files;
}

struct RipCallerTest : ::testing::Test {
    explicit RipCallerTest(const std::string& moreSettings = "", std::vector<std::string> environment = {})
        : board(RipBoard(moreSettings)), session(board, {.environment = std::move(environment)}) {}
    const Board board;
    BoardSession session;
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;

    // The whole stream read as a strict RIP terminal reads it: each scene starts afresh, no
    // button outlives its scene, and the door hands the terminal back reset.
    void ExpectTheSessionReaderAccepts(std::size_t scenes) {
        const RipSession read = ReadRipSession(caller.received);
        EXPECT_TRUE(read.findings.empty()) << DescribedFindings("session", read.findings);
        ASSERT_EQ(read.scenes.size(), scenes);
        EXPECT_EQ(read.scenes[0].liveHostCommands, (std::vector<std::string>{"p", "q"})) << "the menu";
        EXPECT_TRUE(read.endsWithReset);
    }

    // The probe, answered as a RIP terminal answers it, then the menu in full.
    void AnswerProbeAndTakeTheMenu() {
        ASSERT_TRUE(caller.WaitFor("\x1b[!"));
        caller.Send("RIPSCRIP015400");
        ASSERT_TRUE(caller.WaitFor(SourceFile("demo/tolvane.rip"))) << "the menu byte for byte";
    }
    // The page answered at the sysop's terminal; where the chat's cleared screen begins in the
    // caller's stream.
    std::size_t IntoTheChat() {
        AnswerProbeAndTakeTheMenu();
        caller.Send("p");
        EXPECT_TRUE(caller.WaitFor(SourceFile("demo/page.rip")));
        EXPECT_TRUE(sysop.WaitForText("is requesting you to join him in TOLVANE."));
        sysop.Type(" ");
        EXPECT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.", std::chrono::seconds(20)));
        EXPECT_TRUE(caller.WaitFor("\x1b[2J", CallerEnd::defaultTimeout, caller.At(SourceFile("demo/page.rip"))));
        return caller.received.rfind("\x1b[2J");
    }
};

TEST_F(RipCallerTest, TheCallerPagesTheSysopWhoAnswersAndTheyChatUntilX) {
    ASSERT_TRUE(sysop.Started());
    AnswerProbeAndTakeTheMenu();
    caller.Send("p");
    ASSERT_TRUE(caller.WaitFor(SourceFile("demo/page.rip")));
    const std::size_t page = caller.At(SourceFile("demo/page.rip"));
    ASSERT_TRUE(sysop.WaitForText("RITA RIPLEY is requesting you to join him in TOLVANE."));
    sysop.Type(" ");  // during the first ring cycle

    ASSERT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.", std::chrono::seconds(20)));
    ASSERT_TRUE(caller.WaitFor("\x1b[2J", CallerEnd::defaultTimeout, page)) << "the chat screen, then both screens cleared";
    std::size_t chat = std::string::npos;
    for (const char* screen : {"demo/tv0.rip", "demo/tv1.rip", "demo/tv2.rip"})
        chat = std::min(chat, caller.received.find(SourceFile(screen), page));
    ASSERT_NE(chat, std::string::npos) << "a chat screen follows the page";

    caller.Send("hello sysop\r");
    ASSERT_TRUE(sysop.WaitForText("hello sysop"));
    sysop.Type("hi caller\r");
    ASSERT_TRUE(caller.WaitFor("hi caller\r\n", CallerEnd::defaultTimeout, chat));
    ASSERT_TRUE(sysop.WaitForText("hi caller"));

    // Every letter both ways: the caller's CP437 bytes are letters on the sysop's UTF-8 terminal,
    // and the sysop's UTF-8 keys reach the caller as those bytes ('?' for one CP437 lacks).
    const struct {
        std::string cp437;
        std::string utf8;
    } letters[] = {
        {"Gr\x81\xE1" "e caf\x82", "Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9"},
        {"\xC9\xCD\xBB \x80\x9A\xE0", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\x87\xC3\x9C\xCE\xB1"},
    };
    for (const auto& line : letters) {
        caller.Send(line.cp437 + "\r");
        EXPECT_TRUE(sysop.WaitForText(line.utf8)) << sysop.ScreenText();
        const std::size_t from = caller.received.size();
        sysop.Type(line.utf8 + " \xE2\x82\xAC\r");
        EXPECT_TRUE(caller.WaitFor(line.cp437 + " ?\r\n", CallerEnd::defaultTimeout, from));
    }

    caller.Send("x\r");
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));
    EXPECT_EQ(sysop.ExitCode(), 0);
    ASSERT_TRUE(caller.WaitForEnd());
    EXPECT_TRUE(caller.received.ends_with("\r\n!|*\r\n")) << "the terminal's windows and buttons reset for the board";
    ExpectTheSessionReaderAccepts(3);  // the menu, the page, a chat screen
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    EXPECT_FALSE(sysop.AlternateScreen());
}

TEST_F(RipCallerTest, WithoutAnAnswerTheCallerGetsTheIgnoreScreenAfterThreeCycles) {
    ASSERT_TRUE(sysop.Started());
    AnswerProbeAndTakeTheMenu();
    const Clock::time_point paged = Clock::now();
    caller.Send("p");
    ASSERT_TRUE(caller.WaitFor(SourceFile("demo/sysop.rip")));
    EXPECT_GE(Clock::now() - paged, std::chrono::seconds(17)) << "three ring cycles of six seconds";
    EXPECT_TRUE(sysop.WaitForText("So, you decide to ignore this person....."));
    caller.Send("\r");
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));
    EXPECT_EQ(sysop.ExitCode(), 0) << sysop.ScreenText() << sysop.Output();
    ASSERT_TRUE(caller.WaitForEnd());
    ExpectTheSessionReaderAccepts(3);  // the menu, the page, the ignore screen
}

struct LinesChatTest : RipCallerTest {
    LinesChatTest() : RipCallerTest("CHATSTYLE LINES\r\n") {}
};

// Both sides type at once, key for key: each finished line stands whole on both screens, as
// "Name: text" in its side's colour, and what the other side was typing stays below it.
TEST_F(LinesChatTest, BothTypingAtOnceNeverMixTheirLines) {
    ASSERT_TRUE(sysop.Started());
    const std::size_t chat = IntoTheChat();
    ASSERT_NE(chat, std::string::npos);
    const std::string callerText = "hello sysop, are you there";
    const std::string sysopText = "yes, what can I do for you";
    for (std::size_t i = 0; i < callerText.size(); ++i) {
        caller.Send(callerText.substr(i, 1));
        sysop.Type(sysopText.substr(i, 1));
    }
    caller.Send("\r");
    ASSERT_TRUE(sysop.WaitForText("RITA: " + callerText)) << sysop.ScreenText();
    sysop.Type("\r");
    ASSERT_TRUE(sysop.WaitForText("Oskel: " + sysopText)) << sysop.ScreenText();
    caller.Send("still typi");
    ASSERT_TRUE(caller.WaitFor("still typi", CallerEnd::defaultTimeout, chat));
    sysop.Type("a new line\r");
    ASSERT_TRUE(caller.WaitFor("Oskel: a new line", CallerEnd::defaultTimeout, chat));
    ASSERT_TRUE(caller.WaitFor("RITA: still typi", CallerEnd::defaultTimeout, caller.At("Oskel: a new line", chat)))
        << "the caller's line being typed drawn again below the sysop's";

    CallerScreen callerScreen;
    callerScreen.Feed(caller.received.substr(chat));
    const std::string expectedRows[] = {"RITA: " + callerText, "Oskel: " + sysopText, "Oskel: a new line",
                                        "RITA: still typi"};
    int previous = -1;
    for (const std::string& expected : expectedRows) {
        int row = -1;
        for (int r = 0; r < 25 && row < 0; ++r)
            if (callerScreen.Row(r) == expected) row = r;
        EXPECT_GT(row, previous) << "the caller's screen, in order: " << expected;
        previous = row;
    }
    EXPECT_EQ(callerScreen.Foreground(callerScreen.FindRow("RITA: hello"), 0), 11);
    EXPECT_EQ(callerScreen.Foreground(callerScreen.FindRow("Oskel: yes"), 0), 10);

    std::vector<int> sysopRows;
    for (const std::string& line : {"RITA: " + callerText, "Oskel: " + sysopText, std::string("Oskel: a new line")}) {
        int row = -1;
        for (int r = 1; r <= sysop.Rows() && row < 0; ++r)
            if (sysop.RowText(r) == line) row = r;
        EXPECT_GT(row, 0) << "the sysop's screen shows the whole line " << line << "\n" << sysop.ScreenText();
        sysopRows.push_back(row);
    }
    EXPECT_LT(sysopRows[0], sysopRows[1]);
    EXPECT_LT(sysopRows[1], sysopRows[2]);

    // A line longer than the window goes on in a line of its own, nothing of it lost.
    const std::string longLine = std::string(66, 'a') + "bbb";
    caller.Send("ng\r" + longLine + "\r");
    EXPECT_TRUE(sysop.WaitForText("RITA: " + std::string(66, 'a') + "\n")) << sysop.ScreenText();
    EXPECT_TRUE(sysop.WaitForText("RITA: bbb\n")) << sysop.ScreenText();
    caller.Send("x\r");
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));
    EXPECT_EQ(sysop.ExitCode(), 0);
}

// A JSON string at text[at], well-formed: escapes known, no raw control code.
bool JsonString(const std::string& text, std::size_t& at) {
    if (at >= text.size() || text[at] != '"') return false;
    for (++at; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') return ++at, true;
        if (c < 0x20) return false;
        if (c == '\\') {
            const char e = at + 1 < text.size() ? text[++at] : '?';
            if (e == 'u') {
                if (at + 4 >= text.size()) return false;
                for (int i = 1; i <= 4; ++i)
                    if (!std::isxdigit(static_cast<unsigned char>(text[at + i]))) return false;
                at += 4;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
    }
    return false;
}

// An asciicast v2 event: [seconds, "o", "text"], its text returned.
bool CastEvent(const std::string& line, double& seconds) {
    std::size_t at = 1;
    if (line.empty() || line[0] != '[') return false;
    const std::size_t comma = line.find(", ", at);
    if (comma == std::string::npos) return false;
    seconds = std::stod(line.substr(at, comma - at));
    at = comma + 2;
    if (line.compare(at, 5, "\"o\", ") != 0) return false;
    at += 5;
    return JsonString(line, at) && at + 1 == line.size() && line[at] == ']';
}

struct RecordedTest : RipCallerTest {
    RecordedTest() : RipCallerTest("", {"TOLVANE_RECORD=" + RecordDirectory()}) {}
    static std::string RecordDirectory() {
        static const std::string directory = [] {
            const std::string made = std::filesystem::temp_directory_path() / ("tolvane-record-" + std::to_string(::getpid()));
            std::filesystem::create_directories(made);
            return made;
        }();
        return directory;
    }
    ~RecordedTest() override { std::filesystem::remove_all(RecordDirectory()); }
};

// The session recorded as asciicast v2 files: the sysop's screen and the caller's stream, their
// header and every event valid; the screen's file played by tolvane --replay ends on the screen
// the sysop saw.
TEST_F(RecordedTest, TheSysopsScreenIsRecordedAndPlaysBackToTheSameScreen) {
    ASSERT_TRUE(sysop.Started());
    const std::size_t chat = IntoTheChat();
    ASSERT_NE(chat, std::string::npos);
    caller.Send("hello sysop\r");
    ASSERT_TRUE(sysop.WaitForText("hello sysop"));
    sysop.Type("Gr\xC3\xBC\xC3\x9F" "e\r");
    ASSERT_TRUE(caller.WaitFor("Gr\x81\xE1" "e\r\n", CallerEnd::defaultTimeout, chat));
    caller.Send("x\r");
    ASSERT_TRUE(sysop.WaitForText("De-initializing fossil."));
    // The window's rows; the terminal lets the status row go as the door hands it back.
    std::vector<std::string> seen;
    for (int row = 1; row <= 24; ++row) seen.push_back(sysop.RowText(row));
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::seconds(20)));

    std::vector<std::filesystem::path> casts;
    for (const auto& entry : std::filesystem::directory_iterator(RecordDirectory())) casts.push_back(entry.path());
    std::sort(casts.begin(), casts.end());
    ASSERT_EQ(casts.size(), 2u);
    ASSERT_TRUE(casts[0].string().ends_with("-caller.cast")) << casts[0];
    for (const auto& cast : casts) {
        SCOPED_TRACE(cast.string());
        std::ifstream in(cast);
        std::string header;
        ASSERT_TRUE(std::getline(in, header));
        EXPECT_TRUE(header.starts_with("{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": ")) << header;
        std::size_t title = header.find("\"title\": ");
        ASSERT_NE(title, std::string::npos);
        title += 9;
        EXPECT_TRUE(JsonString(header, title) && header.substr(title) == "}") << header;
        double previous = 0;
        int events = 0;
        for (std::string line; std::getline(in, line); ++events) {
            double seconds = -1;
            ASSERT_TRUE(CastEvent(line, seconds)) << line;
            EXPECT_GE(seconds, previous);
            previous = seconds;
        }
        EXPECT_GT(events, 3);
    }
    std::ifstream callerCast(casts[0]);
    std::stringstream callerEvents;
    callerEvents << callerCast.rdbuf();
    EXPECT_NE(callerEvents.str().find("\xC3\xBC"), std::string::npos) << "the PC's letters in UTF-8";

    PtySysop replay({{TOLVANE_BINARY, "--replay", casts[1].string()}, {}, "", {}});
    ASSERT_TRUE(replay.WaitForExit(std::chrono::seconds(60)));
    EXPECT_EQ(replay.ExitCode(), 0) << replay.Output();
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(replay.RowText(row), seen[row - 1]) << "row " << row;
    EXPECT_NE(replay.RowText(25).find("RITA RIPLEY"), std::string::npos) << replay.ScreenText();
}
}  // namespace
