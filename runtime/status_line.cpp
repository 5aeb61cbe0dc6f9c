/*
 * Draws the bottom row of the local screen and enforces the time limit. Each update saves the
 * cursor position, the door's colour record and the colour in force, opens the window to the full
 * height, draws, and puts them back. The name and label, or a temporary text, are drawn only while
 * door.statusRedraw is set, but the time is rewritten in each update. An expired text or a reached
 * limit is noticed only when an update runs, so callers must keep calling it.
 */
#include "runtime/status_line.h"

#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/output.h"

namespace {
// The video BIOS calls the status line makes (INT 10h, INT 11h). The names are the program's own,
// on purpose: it knows the BIOS by its interface, not by the machine's implementation.
namespace video {
constexpr std::uint8_t interrupt = 0x10;
constexpr std::uint8_t equipmentInterrupt = 0x11;
constexpr std::uint8_t setCursorType = 0x01;
constexpr std::uint8_t characterGenerator = 0x11;
constexpr std::uint8_t alternateSelect = 0x12;
constexpr std::uint8_t fontInformation = 0x30;
constexpr std::uint8_t egaInformation = 0x10;
}  // namespace video

constexpr std::uint16_t hiddenCursorShape = 0x2000;
constexpr int labelCentreColumn = 40;
constexpr int timeColumn = 70;
constexpr int blinkingColours = 16;  // colours 16..31 are 0..15 blinking

enum Adapter { adapterMda = 0, adapterCga = 1, adapterEgaMono = 2, adapterEgaColour = 3 };

RegisterRecord Video(std::uint8_t function, std::uint8_t al, std::uint16_t bx = 0, std::uint16_t cx = 0) {
    RegisterRecord r;
    r.setAh(function);
    r.setAl(al);
    r.bx = bx;
    r.cx = cx;
    CallInterrupt(video::interrupt, r);
    return r;
}

std::string overlay;  // shown instead of the name and label until overlayUntilMs
std::uint64_t overlayUntilMs = 0;

// UpdateStatusLine has hidden the cursor and gets no chance to restore it, since EndProgram does
// not return, so it is shown here.
[[noreturn]] void TimeLimitExceeded() {
    SetDoorEnding("time limit");
    ShowCursor();
    WriteLineBoth("(*** Time limit exceeded ***)");
    WriteLineBoth("");
    EndProgram(0);
}
}  // namespace

void HideCursor() { Video(video::setCursorType, 0, 0, hiddenCursorShape); }

void ShowCursor() {
    const int height = CharacterHeight();
    Video(video::setCursorType, 0, 0, static_cast<std::uint16_t>(((height - 2) << 8) | ((height - 1) & 0xFF)));
}

int AdapterType() {
    // A BIOS without the EGA function leaves BX as it was.
    if (Video(video::alternateSelect, 0, video::egaInformation).bx == video::egaInformation) {
        RegisterRecord equipment;
        CallInterrupt(video::equipmentInterrupt, equipment);
        // Bits 4 and 5 of the equipment byte hold the initial video mode; both set means
        // monochrome.
        return ((equipment.al() >> 4) & 0x03) == 0x03 ? adapterMda : adapterCga;
    }
    return Video(video::alternateSelect, 0, video::egaInformation).bh() == 0 ? adapterEgaColour : adapterEgaMono;
}

int CharacterHeight() {
    switch (AdapterType()) {
        case adapterMda: return 14;
        case adapterCga: return 8;
        default: return Video(video::characterGenerator, video::fontInformation).cx;
    }
}

void ShowOnStatusLine(std::string_view text, std::uint16_t forMs) {
    overlay = text;
    overlayUntilMs = MonotonicMs() + forMs;
    door.statusRedraw = true;
    UpdateStatusLine();
}

void ResetStatusLine() {
    overlay.clear();
    overlayUntilMs = 0;
}

void ElapsedTime(int& hours, int& minutes, int& seconds) {
    std::uint16_t hour, minute, second, hundredths;
    GetClockTime(hour, minute, second, hundredths);
    std::int32_t nowHour = hour;
    // Started at 23:50:00, now 00:10:00: hour 0 counts as 24, so 87000 - 85800 = 1200 seconds, or
    // 20 minutes.
    if (nowHour < door.startHour) nowHour += 24;  // the door crossed midnight
    const std::int32_t difference = (nowHour * 3600 + minute * 60 + second) -
                                    (std::int32_t{door.startHour} * 3600 + door.startMinute * 60 + door.startSecond);
    hours = difference / 3600;
    minutes = difference % 3600 / 60;
    seconds = difference % 60;
}

std::int16_t MinutesLeft() {
    int hours, minutes, seconds;
    ElapsedTime(hours, minutes, seconds);
    // Elapsed seconds are dropped: 10 minutes allowed and 4:15 elapsed leave 6, while the row
    // shows 5:45.
    return static_cast<std::int16_t>(door.minutesAllowed + door.extraMinutes - (hours * 60 + minutes));
}

void UpdateStatusLine() {
    const int column = CursorX();
    const int row = CursorY();
    HideCursor();
    SetWindow(1, 1, screenColumns, door.screenRows);
    const std::uint16_t foreground = door.localForeground;
    const std::uint16_t background = door.localBackground;
    // The colour in force may be one a screen file's ANSI codes set, not the door's recorded one.
    const std::uint8_t attribute = TextAttribute();
    SetLocalForeground(door.statusForeground);
    SetLocalBackground(door.statusBackground);

    if (!overlay.empty() && MonotonicMs() >= overlayUntilMs) {
        overlay.clear();
        door.statusRedraw = true;
    }
    if (door.statusRedraw && !overlay.empty()) {
        MoveCursor(1, door.screenRows);
        ClearToLineEnd();
        StandardWrite(overlay);
        door.statusRedraw = false;
    } else if (door.statusRedraw) {
        MoveCursor(1, door.screenRows);
        ClearToLineEnd();
        StandardWrite(door.userFirstName);
        StandardWrite(" ");
        StandardWrite(door.userLastName);
        const ShortText<255> label = door.doorName + " - Node " + std::to_string(door.nodeNumber);
        MoveCursor(labelCentreColumn - static_cast<int>(label.size()) / 2, door.screenRows);
        StandardWrite(label);
        door.statusRedraw = false;
    }

    int hours, minutes, seconds;
    ElapsedTime(hours, minutes, seconds);
    MoveCursor(timeColumn, door.screenRows);
    // A full minute is taken off because the seconds count down from 60: of 10 minutes, 4:15
    // elapsed shows 5:45, and the start shows 9:60.
    StandardWriteInt(door.minutesAllowed - 1 + door.extraMinutes - (hours * 60 + minutes));
    StandardWrite(":");
    StandardWriteInt(60 - seconds);
    // Wipes what a longer earlier time left behind, as when 10:10 becomes 10:9.
    StandardWrite("   ");

    PublishMinutesLeft(MinutesLeft());
    // Does not return at the limit, so the full-height window stays and the message starts right
    // after the time.
    if (MinutesLeft() < door.minMinutesLeft && door.timeLimitEnforced) TimeLimitExceeded();

    // The record and the colour in force are restored separately because they may differ;
    // attribute 0xCE gives colour 14 + 16 on background 4.
    door.localForeground = foreground;
    door.localBackground = background;
    SetTextColor((attribute & attr::foregroundMask) | ((attribute & attr::blink) != 0 ? blinkingColours : 0));
    SetTextBackground((attribute & attr::backgroundMask) >> 4);
    // Leaves the status row out of the window, so that scrolling text cannot move it.
    SetWindow(1, 1, screenColumns, door.screenRows - 1);
    MoveCursor(column, row);
    ShowCursor();
}
