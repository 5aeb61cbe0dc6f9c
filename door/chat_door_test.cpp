#include "door/chat_door.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/speaker.h"
#include "platform/dos/text_screen.h"
#include "rip/rip_session.h"
#include "rip/screen_check.h"
#include "runtime/door_state.h"
#include "support/door_test.h"
#include "support/scripted_fossil.h"

namespace {
std::string ReadSourceFile(const std::string& relative) {
    // Binary, because the tests look for these bytes unchanged in what the caller was sent.
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A DOOR.SYS for a caller on COM1 at 38400 with the given graphics line.
std::string DoorSys(const std::string& graphics) {
    // The graphics word is the twentieth and last line. The pointer to it stays good because the
    // string belongs to the caller of this function.
    const char* lines[] = {"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Jane Q Caller", "Springfield",
                           "555-1234", "555-5678", "secret", "30", "12", "01/01/94", "3600", "60", graphics.c_str()};
    std::string file;
    for (const char* line : lines) file += std::string(line) + "\r\n";
    return file;
}

// Gives each test a scripted line, a fixed seed and the shipped screens. ResetEverything takes
// back the line and the seed but leaves the files, so tests that call it install and seed again.
struct ChatDoorTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        InstallScriptedFossil();
        SeedChatDoorRandom(7);
        WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\nSYSOPFIRST Oskel\r\nSYSOPLAST Varnek\r\n");
        for (const char* screen : {"tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip", "sysop.rip"})
            WriteTestFile(screen, ReadSourceFile(std::string("demo/") + screen));
    }
};

TEST_F(ChatDoorTest, ACallerWithoutRipGetsTheExplanationInLightCyan) {
    WriteTestFile("DOOR.SYS", DoorSys("GR"));
    // The caller does not answer the probe. This key comes later and ends the wait at the
    // explanation's prompt.
    Fossil().ReceiveAt(5000, "k");
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);

    const std::string explanation =
        "\x1b[2J\x1b[1;36m"
        "Tolvane v 1.0 requires RIP graphics.\r\n"
        "\r\n"
        "If you are unsure about what RIP is, leave your \r\n"
        "sysop a note, or find a term program which supports\r\n"
        "RIP graphics such as Q-Modem Pro 1.50 or Rip Term 1.54.\r\n"
        "\r\n"
        "Press any key to continue: ";
    // The probe and its blank line, the ANSI caller's status colours, back to black, the text.
    EXPECT_EQ(Fossil().sent, "\x1b[! \r\n\x1b[44m\x1b[0m" + explanation);

    EXPECT_EQ(ScreenRowText(1), "Tolvane v 1.0 requires RIP graphics.");
    EXPECT_EQ(ScreenRowText(3), "If you are unsure about what RIP is, leave your");
    EXPECT_EQ(ScreenRowText(7).substr(0, 27), "Press any key to continue: ");
    // The first line of the text is 36 characters long. 0x0B is foreground 11 on background 0, as
    // ExplainRip sets it.
    for (int column = 1; column <= 36; ++column) EXPECT_EQ(ScreenCellAt(column, 1).attribute, 0x0B) << column;
    const std::string status = ScreenRowText(25);
    // The first word is the first name and the rest is the last name, which has lost its inner
    // blank: "Jane Q Caller" becomes JANE and QCALLER.
    EXPECT_EQ(status.substr(0, 13), "JANE QCALLER ") << status;
    EXPECT_NE(status.find("Tolvane - Node 1"), std::string::npos) << status;
    EXPECT_NE(ScreenText().find("De-initializing fossil."), std::string::npos);
}

TEST_F(ChatDoorTest, ARipCallerPagesTheSysopAndTheyChatUntilX) {
    WriteTestFile("DOOR.SYS", DoorSys("GR"));
    Fossil().ReceiveAt(100, "RIPSCRIP015400");
    Fossil().ReceiveAt(2000, "Pp");                // upper-case P is read and ignored
    KeyboardPushAt(4000, ' ');                     // the sysop answers during the first ring cycle
    Fossil().ReceiveAt(10000, "hello\r");
    KeyboardPushTextAt(12000, "hi there\r");
    Fossil().ReceiveAt(14000, "see you;x\rX\r x\rx \rafter\rx\r");
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);

    const std::string& sent = Fossil().sent;
    const std::size_t menu = sent.find(ReadSourceFile("demo/tolvane.rip"));
    const std::size_t page = sent.find(ReadSourceFile("demo/page.rip"));
    ASSERT_NE(menu, std::string::npos) << "the menu arrives byte for byte";
    ASSERT_NE(page, std::string::npos);
    EXPECT_LT(menu, page);
    std::size_t chat = std::string::npos;
    for (const char* screen : {"demo/tv0.rip", "demo/tv1.rip", "demo/tv2.rip"})
        chat = std::min(chat, sent.find(ReadSourceFile(screen)));
    ASSERT_NE(chat, std::string::npos);
    EXPECT_LT(page, chat);
    EXPECT_EQ(sent.find(ReadSourceFile("demo/sysop.rip")), std::string::npos);
    const std::size_t hello = sent.find("hello\r\n", chat);
    const std::size_t reply = sent.find("hi there\r\n", chat);
    ASSERT_NE(hello, std::string::npos);
    ASSERT_NE(reply, std::string::npos);
    EXPECT_LT(hello, reply);
    EXPECT_NE(sent.find("see you;x\r\n", reply), std::string::npos) << "a \";\" is text in the chat";
    EXPECT_NE(sent.find("after\r\n", reply), std::string::npos)
        << "neither \"see you;x\", an upper-case X nor an x with blanks ends the chat";

    const std::string rows = ScreenText();
    EXPECT_NE(rows.find("Type \"x\" on a blank line to exit TOLVANE."), std::string::npos) << rows;
    EXPECT_NE(rows.find("hello"), std::string::npos);
    EXPECT_NE(rows.find("hi there"), std::string::npos);

    // One ring cycle: 1000 Hz, 500 Hz, silence.
    std::vector<int> tones;
    for (const SpeakerEvent& e : SpeakerEvents())
        if (e.frequencyHz != bellEvent) tones.push_back(e.frequencyHz);
    EXPECT_EQ(tones, (std::vector<int>{1000, 500, 0}));
}

TEST_F(ChatDoorTest, WithoutTheSysopThePageGivesUpAfterThreeCycles) {
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "p");
    // Three cycles from about 1020 end near 19020, so this key reaches the ignore screen's wait
    // and lets the door finish.
    Fossil().ReceiveAt(25000, "k");
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);
    EXPECT_EQ(Fossil().sent.find("\x1b[!"), std::string::npos) << "a caller known to be RIP is not probed";
    EXPECT_NE(Fossil().sent.find(ReadSourceFile("demo/sysop.rip")), std::string::npos);
    int cycles = 0;
    // Each cycle has one high tone, so counting the 1000 Hz events counts the cycles.
    for (const SpeakerEvent& e : SpeakerEvents()) cycles += e.frequencyHz == 1000;
    EXPECT_EQ(cycles, 3);
}

TEST_F(ChatDoorTest, ThePageNoticeNamesTheCallerWhileTheSpeakerRings) {
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "p");
    UseVirtualClock(12 * 3600, 4000);  // stop the program in the middle of the first ring cycle
    // The exit code is not checked, as the clock's deadline cuts the run short to leave the screen
    // as it was in the middle of the page.
    RunProgram(&RunChatDoor);
    // Row 1 is empty: Page clears the window and writes an empty line before the notice.
    EXPECT_EQ(ScreenRowText(2), "JANE QCALLER is requesting you to join him in TOLVANE.");
    EXPECT_EQ(ScreenRowText(3), "Hit any key to enter Tolvane!");
    EXPECT_EQ(ScreenCellAt(1, 2).attribute, 0x0B);
}

TEST_F(ChatDoorTest, TheIgnoreNoticeStandsAboveTheIgnoreScreen) {
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "p");
    // The cycles are over near 19020 and no key follows, so at 22000 the door still stands in
    // Ignore, before the window is cleared at its end.
    UseVirtualClock(12 * 3600, 22000);  // after the three cycles, while the ignore screen waits
    RunProgram(&RunChatDoor);
    EXPECT_NE(ScreenText().find("So, you decide to ignore this person....."), std::string::npos) << ScreenText();
}

// Upper-case Q and P are read and ignored: the door ends only at the q two seconds later.
TEST_F(ChatDoorTest, OnlyALowerCaseQQuitsFromTheMenu) {
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "QP");
    Fossil().ReceiveAt(3000, "q");
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);
    EXPECT_GE(MonotonicMs(), 3000u) << "ended before the q";
    EXPECT_EQ(Fossil().sent.find(ReadSourceFile("demo/page.rip")), std::string::npos);
    EXPECT_TRUE(SpeakerEvents().empty());
}
// The bytes a RIP caller receives, read as a strict RIP terminal reads them: menu, page, and then
// the chat or the ignore screen.
struct Session {
    std::string name;
    void (*script)();
    std::vector<std::vector<std::string>> liveAtEachEnd;  // host commands of the live buttons
};

RipSession RunSession(void (*script)()) {
    // The script queues its input before the program starts, so it has to run after any
    // ResetEverything.
    script();
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);
    return ReadRipSession(Fossil().sent);
}

void AnsweredPage() {
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "p");
    // Within the first ring cycle, which runs from about 1020 to 7020. The chat lines at 10000
    // come after it.
    KeyboardPushAt(3000, ' ');
    Fossil().ReceiveAt(10000, "hello\rx\r");
}

void UnansweredPage() {
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "p");
    // Late enough to miss the page, which gives up near 19020, and to end the ignore screen's
    // wait.
    Fossil().ReceiveAt(25000, "k");
}

std::string Described(const RipSession& session) {
    std::string out;
    for (const RipFinding& f : session.findings) out += DescribeFinding("session", f);
    return out;
}

TEST_F(ChatDoorTest, EachShippedScreenStartsAfreshInTheSessionARipTerminalSees) {
    const std::vector<Session> sessions = {
        {"page answered, chat", &AnsweredPage, {{"p", "q"}, {}, {}}},
        {"page unanswered, ignore screen", &UnansweredPage, {{"p", "q"}, {}, {"^M"}}},
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.name);
        ResetEverything();
        InstallScriptedFossil();
        SeedChatDoorRandom(7);
        const RipSession session = RunSession(s.script);
        EXPECT_TRUE(session.findings.empty()) << Described(session);
        EXPECT_TRUE(session.endsWithReset) << "the board's next screen gets a clean terminal";
        ASSERT_EQ(session.scenes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(session.scenes[i].startsWithReset) << i;
            EXPECT_TRUE(session.scenes[i].ended) << i;
            EXPECT_EQ(session.scenes[i].liveHostCommands, s.liveAtEachEnd[i]) << i;
            EXPECT_TRUE(session.scenes[i].textWindowSet) << i;
            EXPECT_TRUE(session.scenes[i].lineStyleSet) << i;
            EXPECT_EQ(session.scenes[i].lineThickness, 1u) << i;
        }
    }
    // The chat lines go to a window inside the chat screen's frame, not to the whole screen.
    ResetEverything();
    InstallScriptedFossil();
    SeedChatDoorRandom(7);
    const RipSessionScene chat = RunSession(&AnsweredPage).scenes.back();
    EXPECT_EQ(chat.textWindow, (std::array<std::uint32_t, 6>{3, 6, 76, 22, 1, 2}));
}

// The screens as they were first written: the first line a RIP line, thick arcs on the paging
// screen, a chat screen that draws its frame with whatever line style it finds.
TEST_F(ChatDoorTest, TheSessionReaderFindsScreensThatDoNotStartAfresh) {
    WriteTestFile("page.rip", "!|*\r\n!|S010E|c0E|W00\r\n!|=00000003\r\n!|A8W460K1O2D\r\n!|#|#|#\r\n");
    for (const char* chat : {"tv0.rip", "tv1.rip", "tv2.rip"})
        WriteTestFile(chat, "\r\n!|*\r\n!|c07\r\n!|R0G24HB95\r\n!|w0306240M12\r\n!|#|#|#\r\n");
    const RipSession session = RunSession(&AnsweredPage);
    const std::string found = Described(session);
    EXPECT_THAT(found, ::testing::HasSubstr("RIP commands after \"ESC[0mESC[30m\" on the same line"));
    EXPECT_THAT(found, ::testing::HasSubstr("a scene that does not start with a reset"));
    EXPECT_THAT(found, ::testing::HasSubstr("the button \"Quit\" of an earlier scene is still live here"));
    EXPECT_THAT(found, ::testing::HasSubstr("RIP_RECTANGLE draws with the write mode, line style and thickness left from before"));
    ASSERT_EQ(session.scenes.size(), 3u);
    EXPECT_EQ(session.scenes[2].lineThickness, 3u);
}

// The time of the page's first tone: the page began then.
std::uint64_t PageStartMs() {
    for (const SpeakerEvent& e : SpeakerEvents())
        if (e.frequencyHz == 1000) return e.atMs;
    // No page began. The caller's check against 1000 catches this before the value is used as a
    // time.
    return 0;
}

bool ChatScreenSent() {
    // The screen is drawn at random, so any of the three counts as the chat.
    for (const char* screen : {"demo/tv0.rip", "demo/tv1.rip", "demo/tv2.rip"})
        if (Fossil().sent.find(ReadSourceFile(screen)) != std::string::npos) return true;
    return false;
}

TEST_F(ChatDoorTest, KeysFromTheCallerNeverAnswerThePage) {
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "p");
    // This text falls into the first cycle and the blank at 9000 into the second. Page asks for
    // local keys, so neither stops the ringing.
    Fossil().ReceiveAt(2500, "hello sysop\r");
    Fossil().ReceiveAt(9000, " ");
    UseVirtualClock(12 * 3600, 22000);  // after the three cycles, while the ignore screen waits
    RunProgram(&RunChatDoor);
    int cycles = 0;
    for (const SpeakerEvent& e : SpeakerEvents()) cycles += e.frequencyHz == 1000;
    EXPECT_EQ(cycles, 3);
    EXPECT_FALSE(ChatScreenSent());
    EXPECT_NE(Fossil().sent.find(ReadSourceFile("demo/sysop.rip")), std::string::npos);
}

// The local key is tested only after a whole cycle: 1 s high, 1 s low, 4 s of silence.
TEST_F(ChatDoorTest, ASysopKeyDuringTheFirstCycleIsNoticedWhenItsSixSecondsAreOver) {
    // Both runs get the same input and differ only in when the clock stops them, so a time
    // measured in the first holds for the second. DOOR.SYS is written once, as ResetEverything
    // leaves files alone.
    const auto run = [](std::uint64_t deadlineMs) {
        ResetEverything();
        InstallScriptedFossil();
        UseVirtualClock(12 * 3600, deadlineMs);
        Fossil().ReceiveAt(1000, "p");
        KeyboardPushAt(1500, ' ');
        RunProgram(&RunChatDoor);
    };
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    // No x is sent, so the chat waits until this deadline; it just has to lie well after the first
    // cycle.
    run(60000);
    const std::uint64_t pageStart = PageStartMs();
    ASSERT_GT(pageStart, 1000u);
    // These two stop the test on failure, because the second deadline is worked out from the start
    // of the page.
    ASSERT_LT(pageStart, 1500u) << "the key comes during the first cycle";
    EXPECT_TRUE(ChatScreenSent());

    // One millisecond before the cycle's 1000 + 1000 + 4000 are over.
    run(pageStart + 5999);
    EXPECT_FALSE(ChatScreenSent()) << "the key was noticed before the cycle was over";
    // The last event is the silence after the low tone, so the run did stop in the pause and no
    // second cycle had begun.
    EXPECT_EQ(SpeakerEvents().back().frequencyHz, 0);
}

// PAGEWAIT keeps the page ringing in its six-second cycles until its seconds are over; a key is
// still looked at only when a cycle ends.
TEST_F(ChatDoorTest, PageWaitRingsUntilItsSecondsAreOverOrTheSysopAnswers) {
    struct Case {
        const char* name;
        const char* pageWait;     // the control file's line, "" for none
        std::uint64_t answerAtS;  // after the page began; 0: nobody answers
        int cycles;
        bool chat;
    };
    const Case cases[] = {
        {"none: three cycles", "", 0, 3, false},
        {"0: three cycles", "PAGEWAIT 0\r\n", 0, 3, false},
        {"60 s unanswered", "PAGEWAIT 60\r\n", 0, 10, false},
        {"60 s answered at second 40", "PAGEWAIT 60\r\n", 40, 7, true},
        {"20 s: the cycle under way rings out", "PAGEWAIT 20\r\n", 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        InstallScriptedFossil();
        WriteTestFile("tolvane.ctl", std::string("BBSTYPE DOORSYS\r\nFOSSIL\r\n") + c.pageWait);
        WriteTestFile("DOOR.SYS", DoorSys("RIP"));
        UseVirtualClock(12 * 3600, 200'000);
        Fossil().ReceiveAt(1000, "p");
        // The page begins a moment after the "p" (the screen is sent first): the key is pushed
        // when it is due, then, as a sysop types it.
        if (c.answerAtS != 0) KeyboardPushAt(1000 + c.answerAtS * 1000 + 500, ' ');
        Fossil().ReceiveAt(190'000, "k");
        RunProgram(&RunChatDoor);
        int cycles = 0;
        for (const SpeakerEvent& e : SpeakerEvents()) cycles += e.frequencyHz == 1000;
        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(ChatScreenSent(), c.chat);
        EXPECT_EQ(Fossil().sent.find(ReadSourceFile("demo/sysop.rip")) != std::string::npos, !c.chat);
    }
}

// Alt-C starts the chat wherever the flow waits for a key, as if the caller had paged and the
// sysop answered; the log says who did it. In the page it is noticed when the ring cycle ends.
TEST_F(ChatDoorTest, AltCStartsTheChatFromTheMenuTheExplanationOrThePage) {
    struct Case {
        const char* name;
        const char* graphics;
        const char* callerKeys;  // before the sysop's key
        std::uint64_t altCAtMs;
        std::uint64_t chatNotBeforeMs;  // the chat screen is not sent before this
    };
    const Case cases[] = {
        {"at the menu", "RIP", "", 3000, 0},
        {"at the explanation", "NG", "", 6000, 0},
        {"while the page rings", "RIP", "p", 2500, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        InstallScriptedFossil();
        WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
        WriteTestFile("DOOR.SYS", DoorSys(c.graphics));
        std::filesystem::remove(TestDirectory() + "/tolvane.log");
        UseVirtualClock(12 * 3600, 60'000);
        if (*c.callerKeys != 0) Fossil().ReceiveAt(1000, c.callerKeys);
        KeyboardPushExtendedAt(c.altCAtMs, scan::altC);
        Fossil().ReceiveAt(20'000, "hello\rx\r");
        EXPECT_EQ(RunProgram(&RunChatDoor), 0);
        EXPECT_TRUE(ChatScreenSent()) << "the chat began";
        std::ifstream in(TestDirectory() + "/tolvane.log");
        std::ostringstream log;
        log << in.rdbuf();
        EXPECT_NE(log.str().find("the sysop starts the chat at the console"), std::string::npos) << log.str();
        EXPECT_NE(log.str().find("end: chat over"), std::string::npos) << log.str();
        if (c.chatNotBeforeMs != 0) {
            int cycles = 0;
            for (const SpeakerEvent& e : SpeakerEvents()) cycles += e.frequencyHz == 1000;
            EXPECT_EQ(cycles, 1) << "the first cycle rang out, then the chat";
        }
    }
}

// Each draw pinned: the chat screen's 0..3 (3 is tv0.rip as 0 is) and the line colours 9..13.
std::vector<std::pair<int, int>> draws;
int PinnedDraw(int low, int high) {
    draws.emplace_back(low, high);
    // The draw is recorded first, so the screen's is number 1 and gives 3; the lines' draws,
    // numbers 2, 3 and 4, give 8 + 2 - 1 = 9, then 10 and 11.
    return low == 0 ? 3 : 8 + static_cast<int>(draws.size()) - 1;
}

TEST_F(ChatDoorTest, TheChatScreenItsBannerAndTheLineColours) {
    draws.clear();
    SetChatDoorDraw(&PinnedDraw);
    WriteTestFile("DOOR.SYS", DoorSys("RIP"));
    Fossil().ReceiveAt(1000, "p");
    KeyboardPushAt(1500, ' ');
    Fossil().ReceiveAt(9000, "one\rtwo\rx\r");
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);
    SetChatDoorDraw(nullptr);

    EXPECT_EQ(draws, (std::vector<std::pair<int, int>>{{0, 3}, {9, 13}, {9, 13}, {9, 13}}));
    const std::string& sent = Fossil().sent;
    const std::size_t chat = sent.find(ReadSourceFile("demo/tv0.rip"));
    ASSERT_NE(chat, std::string::npos) << "a draw of 3 shows tv0.rip";
    // The page left light cyan; the chat screen is sent in black.
    EXPECT_EQ(sent.substr(0, chat).substr(chat - 7), "\x1b[0;30m");
    const std::size_t pageNotice = sent.rfind("\x1b[1;36m", chat);
    EXPECT_NE(pageNotice, std::string::npos);

    // The local banner: rule, name, rule in 12, 11, 12; the help between empty lines in 14.
    const std::string rule = "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
    EXPECT_EQ(ScreenRowText(1), rule);
    EXPECT_EQ(ScreenRowText(3), rule);
    const int expected[] = {0x0C, 0x0B, 0x0C};
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(ScreenCellAt(1, row).attribute, expected[row - 1]) << row;
    EXPECT_EQ(ScreenCellAt(17, 5).attribute, 0x0E);
    EXPECT_EQ(ScreenRowText(5).substr(16), "Type \"x\" on a blank line to exit TOLVANE.");
    // Each chat line in the colour drawn for it: 9, then 10, then 11.
    EXPECT_EQ(ScreenRowText(7), "one");
    EXPECT_EQ(ScreenCellAt(1, 7).attribute & attr::foregroundMask, 9);
    EXPECT_EQ(ScreenCellAt(1, 8).attribute & attr::foregroundMask, 10);
    EXPECT_EQ(ScreenCellAt(1, 9).attribute & attr::foregroundMask, 11);
    EXPECT_NE(sent.find("\x1b[1;34mone\r\n"), std::string::npos) << "light blue to the caller";
}

// A caller who hangs up while the speaker rings ends the door at once, as a key wait would: in the
// high tone, in the low tone and in the pause after them.
TEST_F(ChatDoorTest, AHangUpDuringThePageEndsTheDoorAtOnce) {
    // The high tone lasts from about 1020 to 2020 and the low one to 3020, so the three times fall
    // into the high tone, the low tone and the pause. In the pause the speaker is already silent,
    // and no further 0 is recorded.
    const struct {
        std::uint64_t lostAtMs;  // the page starts at about 1020
        std::vector<int> tones;
    } cases[] = {{1500, {1000, 0}}, {2500, {1000, 500, 0}}, {5000, {1000, 500, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lostAtMs);
        ResetEverything();
        InstallScriptedFossil();
        WriteTestFile("DOOR.SYS", DoorSys("RIP"));
        Fossil().ReceiveAt(1000, "p");
        Fossil().carrierLostAtMs = c.lostAtMs;
        EXPECT_EQ(RunProgram(&RunChatDoor), 0);
        EXPECT_TRUE(door.carrierLost);
        EXPECT_LE(MonotonicMs(), c.lostAtMs + 20) << "ended within a check of the line";
        EXPECT_NE(ScreenText().find("Carrier Dropped, returning to BBS."), std::string::npos) << ScreenText();
        // Leaving the page this way must not go on to Ignore, which would tell the sysop that the
        // caller was turned down.
        EXPECT_EQ(ScreenText().find("So, you decide to ignore"), std::string::npos);
        std::vector<int> tones;
        for (const SpeakerEvent& e : SpeakerEvents())
            if (e.frequencyHz != bellEvent) tones.push_back(e.frequencyHz);
        EXPECT_EQ(tones, c.tones) << "the speaker is silenced on the way out";
    }
}
}  // namespace

namespace {
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string TranscriptDirectory() { return TestDirectory() + "/chats"; }

// The one transcript the chat wrote, whole.
std::string OnlyTranscript(std::string& name) {
    std::string text;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TranscriptDirectory())) {
        name = entry.path().filename().string();
        text = ReadWholeFile(entry.path().string());
        ++files;
    }
    EXPECT_EQ(files, 1);
    return text;
}

struct TranscriptTest : ChatDoorTest {
    void SetUp() override {
        ChatDoorTest::SetUp();
        std::filesystem::create_directory(TranscriptDirectory());
        ::setenv("TOLVANE_TRANSCRIPT", TranscriptDirectory().c_str(), 1);
        WriteTestFile("DOOR.SYS", DoorSys("RIP"));
        Fossil().ReceiveAt(1000, "p");
        KeyboardPushAt(1500, ' ');
    }
    void TearDown() override {
        ::unsetenv("TOLVANE_TRANSCRIPT");
        ChatDoorTest::TearDown();
    }
};

// Each finished line with its time and speaker, the letters in UTF-8, and how the chat ended; in
// either chat style.
TEST_F(TranscriptTest, EachChatIsWrittenAsATextFile) {
    const struct {
        const char* style;
        bool sysopEnds;
    } styles[] = {{"SHARED", true}, {"LINES", false}};
    bool first = true;
    for (const auto& style : styles) {
        SCOPED_TRACE(style.style);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\nSYSOPFIRST Oskel\r\nCHATSTYLE " + std::string(style.style) + "\r\n");
        Fossil().ReceiveAt(9000, "Gr\x81\xE1" "e;x\r");
        KeyboardPushTextAt(11000, "hi\r");
        if (style.sysopEnds)
            KeyboardPushTextAt(12000, "x\r");
        else
            Fossil().ReceiveAt(12000, "x\r");
        EXPECT_EQ(RunProgram(&RunChatDoor), 0);
        std::string name;
        const std::string transcript = OnlyTranscript(name);
        EXPECT_EQ(name, "node1-JANE_QCALLER-20000101-120007.txt");
        EXPECT_EQ(transcript, "Chat on node 1 with JANE QCALLER, 2000-01-01 12:00:07\n"
                              "12:00:09 JANE: Gr\xC3\xBC\xC3\x9F" "e;x\n"
                              "12:00:11 Oskel: hi\n" +
                                  std::string(style.sysopEnds ? "12:00:12 Oskel: x\n12:00:12 the chat ended: \"x\" typed by the sysop\n"
                                                              : "12:00:12 JANE: x\n12:00:12 the chat ended: \"x\" typed by the caller\n"));
    }
}

// A chat the door's end breaks off says how; one that cannot be written is named in the log
// once, and the chat goes on.
TEST_F(TranscriptTest, ABrokenOffChatSaysHowAndAFullDiskIsLoggedOnce) {
    Fossil().ReceiveAt(9000, "hello\r");
    Fossil().carrierLostAtMs = 10000;
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);
    std::string name;
    const std::string transcript = OnlyTranscript(name);
    EXPECT_NE(transcript.find("12:00:09 JANE: hello\n12:00:10 the chat ended: carrier lost\n"), std::string::npos)
        << transcript;

    TearDown();
    SetUp();
    // The disk is full once the file holds 300 bytes: the chat's later lines cannot be written.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit full = previous;
    full.rlim_cur = 3000;
    const std::string longLine(200, 'a');
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += longLine + "\r";
    Fossil().ReceiveAt(9000, lines + "x\r");
    ::setrlimit(RLIMIT_FSIZE, &full);
    EXPECT_EQ(RunProgram(&RunChatDoor), 0);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_NE(Fossil().sent.find("x\r\n"), std::string::npos) << "the chat went on to its end";
    const std::string log = ReadWholeFile(TestDirectory() + "/tolvane.log");
    std::size_t reports = 0;
    for (std::size_t at = 0; (at = log.find("cannot be written", at)) != std::string::npos; ++at) ++reports;
    EXPECT_EQ(reports, 1u) << log;
    EXPECT_NE(log.find("the chat goes on without it"), std::string::npos) << log;
}
}  // namespace
