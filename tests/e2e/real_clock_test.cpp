// The door on the real clock, where an idle key wait answers a second of polls at once and then
// sleeps until the clock catches up or input arrives. What must not wait for the end of such a
// sleep: a key or a caller's byte and its echo, a lone Esc at the sysop's terminal, and text
// written before a delay. The bounds are wide (hundreds of milliseconds against a whole second,
// or one second against two): they separate a right wake from a missed one on a busy machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_session.h"
#include "support/pty_sysop.h"
#include "support/scratch_directory.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int statusRow = 25;
constexpr std::string_view chatHelp = "Type \"x\" on a blank line to exit TOLVANE.";
// A woken door echoes within tens of milliseconds; one that sleeps on shows the key when its
// second ends, about a second after a status tick.
constexpr auto echoWithin = 500ms;
constexpr int echoRounds = 5;

// The sysop at the door's terminal, with or without a caller on the line; the caller's reads keep
// the terminal drained.
struct Seat {
    std::unique_ptr<Board> board;
    std::unique_ptr<BoardSession> session;  // a caller on the line
    std::unique_ptr<PtySysop> local;        // a local logon: no line

    PtySysop& Sysop() { return session ? session->sysop : *local; }
    bool Until(const std::function<bool()>& done, Clock::duration timeout = 10s) {
        if (session) return session->caller.ReadUntil(done, timeout);
        return local->WaitFor(done, std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
    }
    bool ShowsText(std::string_view text) { return Sysop().ScreenText().find(text) != std::string::npos; }
};

// Into the chat: the page, the sysop's answer, the ring's end.
void ToTheChat(Seat& seat, bool withCaller) {
    if (withCaller) {
        BoardFiles files;
        files.caller.graphics = "RIP";
        seat.board = std::make_unique<Board>(files);
        seat.session = std::make_unique<BoardSession>(*seat.board);
        ASSERT_TRUE(seat.session->caller.WaitFor(SourceFile("demo/tolvane.rip"))) << seat.Sysop().ScreenText();
        seat.session->caller.Send("p");
    } else {
        BoardFiles files;
        files.controlFile = "BBSTYPE LOCAL\r\nSYSOPFIRST Jane\r\nSYSOPLAST Doe\r\n";
        files.dropFile = false;
        files.screens = false;  // the answering key is then the chat's first
        seat.board = std::make_unique<Board>(files);
        PtySysopOptions options{{DoorBinary(), "/R"}, {"ASAN_OPTIONS=detect_leaks=0"}, seat.board->Path(), {}};
        seat.local = std::make_unique<PtySysop>(options);
        ASSERT_TRUE(seat.Until([&] { return seat.ShowsText("(or leave blank for Jane Doe):"); }))
            << seat.Sysop().ScreenText();
        seat.Sysop().Type("\r");
        ASSERT_TRUE(seat.Until([&] { return seat.ShowsText("JANE DOE"); })) << seat.Sysop().ScreenText();
        seat.Sysop().Type("p");
    }
    ASSERT_TRUE(seat.Until([&] { return seat.ShowsText("Hit any key to enter Tolvane!"); }))
        << seat.Sysop().ScreenText();
    seat.Sysop().Type("\r");  // answers the page; then the chat's first line, left empty
    ASSERT_TRUE(seat.Until([&] { return seat.ShowsText(chatHelp); })) << seat.Sysop().ScreenText();
}

// The distinct texts of the status row over a span: its clock's seconds.
std::size_t StatusTextsOver(Seat& seat, Clock::duration span) {
    std::set<std::string> texts;
    const Clock::time_point end = Clock::now() + span;
    seat.Until([&] {
        texts.insert(seat.Sysop().RowText(statusRow));
        return Clock::now() >= end;
    }, span + 1s);
    return texts.size();
}

// Waits for the status row to tick: the door has just drawn it and gone to sleep for a second.
bool StatusTicks(Seat& seat) {
    const std::string before = seat.Sysop().RowText(statusRow);
    return seat.Until([&] { return seat.Sysop().RowText(statusRow) != before; }, 3s);
}

enum class From { sysop, caller };
struct WakeCase {
    const char* name;
    From from;
    std::string_view key;
    std::string_view echo;  // as the chat line shows it
};
const WakeCase wakeCases[] = {
    {"a sysop's key", From::sysop, "b", "b"},
    {"a lone Esc at the sysop's terminal", From::sysop, "\x1b", "."},
    {"a caller's byte", From::caller, "b", "b"},
};

// Typed right after a status tick, each key's echo is on the sysop's screen (and at the caller's
// end) well within the second the door would otherwise sleep: in the median of a few rounds, so
// one slow round on a loaded machine does not decide.
void ExpectKeysWakeTheDoor(Seat& seat) {
    PtySysop& sysop = seat.Sysop();
    for (const WakeCase& c : wakeCases) {
        if (c.from == From::caller && !seat.session) continue;
        std::vector<Clock::duration> latencies;
        for (int round = 0; round < echoRounds; ++round) {
            ASSERT_TRUE(StatusTicks(seat)) << c.name << ": the status row stopped ticking\n" << sysop.ScreenText();
            const int row = sysop.CursorRow();
            const std::string line = sysop.RowText(row) + std::string(c.echo);
            const std::size_t sent = seat.session ? seat.session->caller.received.size() : 0;
            const Clock::time_point typed = Clock::now();
            if (c.from == From::caller)
                seat.session->caller.Send(c.key);
            else
                sysop.Type(c.key);
            ASSERT_TRUE(seat.Until([&] {
                return sysop.RowText(row) == line &&
                       (!seat.session || seat.session->caller.At(c.echo, sent) != std::string::npos);
            }, 5s)) << c.name << ": no echo\n" << sysop.ScreenText();
            latencies.push_back(Clock::now() - typed);
        }
        std::sort(latencies.begin(), latencies.end());
        EXPECT_LT(latencies[echoRounds / 2], echoWithin)
            << c.name << ": the median echo took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(latencies[echoRounds / 2]).count() << " ms";
    }
}

class IdleChat : public ::testing::TestWithParam<bool> {};

TEST_P(IdleChat, TheStatusClockTicksOnceASecondAndInputWakesTheDoorAtOnce) {
    Seat seat;
    ToTheChat(seat, GetParam());
    if (HasFatalFailure()) return;
    // Three seconds of an idle key wait: three or four seconds shown, never none, never a blur.
    const std::size_t texts = StatusTextsOver(seat, 3s);
    EXPECT_GE(texts, 2u) << seat.Sysop().RowText(statusRow);
    EXPECT_LE(texts, 5u) << seat.Sysop().RowText(statusRow);
    ExpectKeysWakeTheDoor(seat);
    if (seat.session) {
        // A caller who types steadily (a key every 30 ms, as fast as the door takes keys with
        // its pause after each) keeps the door from sleeping through a second; its clock still
        // ticks and the caller's lines reach the sysop's screen as they come.
        const Clock::time_point end = Clock::now() + 3s;
        std::set<std::string> statusTexts;
        int lines = 0;
        while (Clock::now() < end && lines < 100) {
            for (char key : "line " + std::to_string(++lines) + "\r") {
                seat.session->caller.Send(std::string(1, key));
                seat.Until([&] {
                    statusTexts.insert(seat.Sysop().RowText(statusRow));
                    return false;
                }, 30ms);
            }
        }
        EXPECT_GE(statusTexts.size(), 2u);
        EXPECT_LE(statusTexts.size(), 5u);
        const std::string last = "line " + std::to_string(lines);
        EXPECT_TRUE(seat.Until([&] { return seat.ShowsText(last); }, 2s)) << seat.Sysop().ScreenText();
    }
    seat.Sysop().Type("\rx\r");
    // The door's exit itself: the caller's reader gives up when the line closes, which the door
    // does a moment before it exits.
    EXPECT_TRUE(seat.Sysop().WaitForExit(10s)) << seat.Sysop().ScreenText();
    EXPECT_EQ(seat.Sysop().ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seats, IdleChat, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithACaller") : std::string("LocalLogon");
                         });

TEST(DelayOnTheRealClock, ASetUpReportIsOnTheSysopsScreenDuringItsPause) {
    // A missing control file: the report, then a two-second pause, then the end. What was written
    // before the pause is drawn before it, not with the door's last screen.
    const ScratchDirectory directory;
    PtySysop sysop({{DoorBinary()}, {"TOLVANE_COM1=listen:0", "ASAN_OPTIONS=detect_leaks=0"}, directory.Path(), {}});
    ASSERT_TRUE(sysop.WaitForText("ERROR: Configuration file, tolvane.ctl, is missing!")) << sysop.ScreenText();
    const Clock::time_point shown = Clock::now();
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_GE(Clock::now() - shown, 1s) << "the report came with the end, not before the pause";
}
}  // namespace
