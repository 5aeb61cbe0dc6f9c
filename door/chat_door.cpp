/*
 * Runs a sysop chat door from start-up to its end. RunChatDoor shows a caller without RIP graphics
 * an explanation, and otherwise the menu, where it waits for p or q. Page rings the speaker, then
 * hands over to Chat if the sysop answers or to Ignore if nobody does; KeyOrSysopChat lets the
 * sysop start Chat from the menu or the explanation too. Chat takes lines in one of two styles,
 * and LineHeard counts them and passes them to the transcript. Random choices go through one
 * replaceable function pointer.
 */
#include "door/chat_door.h"

#include "door/chat_lines.h"
#include "door/chat_transcript.h"
#include "door/door_events.h"

#include <random>
#include <string>

#include "door/startup.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/speaker.h"
#include "platform/dos/text_screen.h"
#include "runtime/carrier.h"
#include "runtime/door_state.h"
#include "runtime/key_input.h"
#include "runtime/line_input.h"
#include "runtime/output.h"
#include "runtime/screen_file.h"
#include "runtime/sysop_keys.h"

namespace {
// The first chat screen comes up twice as often as the others.
constexpr std::string_view chatScreenDraws[4] = {chatScreens[0], chatScreens[1], chatScreens[2], chatScreens[0]};
// In the shared style this is compared with the whole line, so "see you;x", "X" and "x " remain
// chat text.
constexpr std::string_view endOfChat = "x";
constexpr std::string_view chatHelp = "                Type \"x\" on a blank line to exit TOLVANE.";
constexpr std::string_view banner = "Tolvane v1.0 - sysop chat for RIP callers";

constexpr std::string_view explanation[] = {
    "Tolvane v 1.0 requires RIP graphics.",
    "",
    "If you are unsure about what RIP is, leave your ",
    "sysop a note, or find a term program which supports",
    "RIP graphics such as Q-Modem Pro 1.50 or Rip Term 1.54.",
    "",
};
constexpr std::string_view explanationPrompt = "Press any key to continue: ";

constexpr int maxPageTries = 3;
constexpr int toneHighHz = 1000, toneLowHz = 500;
// One ring cycle is 1000 + 1000 + 4000 ms, six seconds.
constexpr std::uint16_t toneMs = 1000, ringPauseMs = 4000;

// PAGEWAIT keeps the page ringing, cycle after cycle, until its seconds are over; without it the
// page gives up after three cycles.
bool PageRingsOn(int pageTries, std::uint64_t pageStartMs) {
    // The cycle just finished is already counted: 1 and 2 ring on, 3 stops.
    if (door.pageWaitSeconds == 0) return pageTries < maxPageTries;
    // Asked only between cycles, so the last one rings out: with 20 seconds the page goes on after
    // 6, 12 and 18 and stops at about 24. The seconds are widened before the multiplication to
    // keep it in 64 bits.
    return MonotonicMs() - pageStartMs < std::uint64_t{door.pageWaitSeconds} * 1000;
}

std::mt19937& Random() {
    static std::mt19937 generator(static_cast<std::uint32_t>(MonotonicUs() ^ 0x746f6c76u));
    return generator;
}
int UniformBetween(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random()); }
// Not null at any time: SetChatDoorDraw turns nullptr back into UniformBetween, so RandomBetween
// calls it unchecked.
ChatDoorDraw draw = &UniformBetween;
int RandomBetween(int low, int high) { return draw(low, high); }

std::string RuleLine() {
    std::string rule;
    for (int i = 0; i < 79; ++i) rule.push_back(i % 2 == 0 ? '=' : '-');
    return rule;
}

void Chat();

// A key the flow waits for, or the chat when the sysop starts it with Alt-C meanwhile (0 then).
std::uint8_t KeyOrSysopChat() {
    // Unwinding destroys chatMayStart before the handler is entered, so Chat below runs after this
    // wait is over and outside the handler.
    try {
        const SysopChatWait chatMayStart;
        return GetKey();
    } catch (const SysopStartsChat&) {
    }
    Chat();
    return 0;
}

void ExplainRip() {
    DoorExplains();
    ClearBoth();
    SetForeground(11);
    SetBackground(0);
    for (std::string_view line : explanation) WriteLineBoth(line);
    WriteBoth(explanationPrompt);
    KeyOrSysopChat();
}

// Kept outside Chat because LineHeard is also handed to ChatInLines as a plain function; Chat
// resets it at each start.
int linesHeard = 0;

// A finished line of the chat, whoever typed it.
void LineHeard(const ChatSpeaker& speaker, std::string_view text) {
    ++linesHeard;
    TranscriptLine(speaker.name, text);
}

void Chat() {
    linesHeard = 0;
    ChatBegins();
    // Black before the screen is sent, or it would go out in the colour the page or the
    // explanation left behind.
    SetForeground(0);
    ShowScreenFile(chatScreenDraws[RandomBetween(0, 3)]);
    ClearBoth();
    const std::string rule = RuleLine();
    SetTextColor(12);
    StandardWriteLine(rule);
    SetTextColor(11);
    StandardWriteLine(banner);
    SetTextColor(12);
    StandardWriteLine(rule);
    SetTextColor(14);
    StandardWriteLine();
    StandardWriteLine(chatHelp);
    StandardWriteLine();
    TranscriptBegins();
    bool callerEnded = false;
    if (door.chatStyle == chatLines) {
        callerEnded = ChatInLines(&LineHeard);
    } else {
        ShortText<255> line;
        do {
            // Drawn once before each line is read, both bounds included, so a line keeps one
            // colour from 9 to 13.
            SetForeground(RandomBetween(9, 13));
            ReadChatLine(line);
            callerEnded = LastKeyFromCaller();  // the side whose Enter ended the line
            LineHeard({callerEnded, ChatName(callerEnded)}, line.view());
        } while (line.view() != endOfChat);
    }
    TranscriptEnds(callerEnded ? "\"x\" typed by the caller" : "\"x\" typed by the sysop");
    ChatEnded(linesHeard - 1);  // the closing "x" is no line of the chat
    DoorEnds("chat over");
}

void Ignore() {
    PageIgnored();
    ClearWindow();
    StandardWriteLine("So, you decide to ignore this person.....");
    SetBackground(0);
    SetForeground(0);
    ShowScreenFile(ignoreScreen);
    GetKey();
    DoorEnds("ignored");
    ClearWindow();
}

void Page() {
    SetBackground(0);
    SetForeground(0);
    ShowScreenFile(pagingScreen);
    ClearWindow();
    SetForeground(11);
    StandardWriteLine();
    StandardWriteLine(door.userFirstName + " " + door.userLastName + " is requesting you to join him in TOLVANE.");
    StandardWriteLine("Hit any key to enter Tolvane!");
    PageBegins();
    int pageTries = 0;
    const std::uint64_t pageStartMs = MonotonicMs();
    const SysopChatWait chatMayStart;
    bool sysopChat = false;
    // A caller who hangs up while the speaker rings ends the door at once, not after the page.
    do {
        // Keys are looked at only after a full cycle: one pressed 1.5 seconds in is noticed at 6.
        // A waiting key is tested first, so TakeSysopChat is asked only when there is none.
        ++pageTries;
        StartTone(toneHighHz);
        DelayWatchingCarrier(toneMs);
        StartTone(toneLowHz);
        DelayWatchingCarrier(toneMs);
        StopTone();
        DelayWatchingCarrier(ringPauseMs);
    } while (!KeyAvailable() && !(sysopChat = TakeSysopChat()) && PageRingsOn(pageTries, pageStartMs));

    if (sysopChat) {
        PageAnsweredWithChat();
        Chat();
        return;
    }
    if (KeyAvailable()) {
        PageAnswered();
        Chat();
        return;
    }
    if (!KeyAvailable()) Ignore();
}
}  // namespace

void SeedChatDoorRandom(std::uint32_t seed) { Random().seed(seed); }
void SetChatDoorDraw(ChatDoorDraw newDraw) { draw = newDraw != nullptr ? newDraw : &UniformBetween; }

void RunChatDoor() {
    StartUp(chatDoorControlFile);
    DoorStarted();
    SetBackground(0);
    door.doorName = "Tolvane";
    if (door.graphicsMode != graphicsRip) {
        ExplainRip();
        DoorEnds("explanation shown");
        return;
    }
    SetForeground(11);
    SetBackground(0);
    SetForeground(0);
    DoorShowsMenu();
    ShowScreenFile(menuScreen);
    for (;;) {
        // Other keys, upper-case Q and P among them, are read and dropped, and the wait starts
        // again.
        const std::uint8_t key = KeyOrSysopChat();
        if (key == 0) return;  // the sysop's chat is over
        if (key == 'q') {
            DoorEnds("quit");
            return;
        }
        if (key == 'p') break;
    }
    Page();
}
