/*
 * Sends text and colours to the caller's line and to the local screen together, leaving out the
 * line in local mode. The colours in force are kept in door, and the setters compare against them
 * to send the shortest sequence that reaches the new colour. That holds only while colour changes
 * go through SetForeground and SetBackground, since a sequence written as plain text does not
 * update door. The table of attribute steps is checked at compile time.
 */
#include "runtime/output.h"

#include <string>

#include "ansi/local_ansi.h"
#include "comm/comm_front.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
// Colour bands: 0 normal, 1 bright, 2 blinking, 3 bright blinking.
int Band(int colour) { return colour / 8; }

// The attributes to send when the foreground moves from band `from` to band `to`. A step that
// only adds bright (1) or blink (5) sends what it adds; one that must remove either resets with 0
// and sends the background again.
struct Transition {
    std::string_view prefix;
    bool reset;
};
// Indexed [to][from], so a row is the band wanted and a column the band left.
constexpr Transition transitions[4][4] = {
    // from: normal          bright            blinking          bright blinking
    {{"", false}, {"0;", true}, {"0;", true}, {"0;", true}},                // to normal
    {{"1;", false}, {"", false}, {"0;1;", true}, {"0;1;", true}},           // to bright
    {{"5;", false}, {"0;5;", true}, {"", false}, {"0;5;", true}},           // to blinking
    {{"1;5;", false}, {"5;", false}, {"1;", false}, {"", false}},           // to bright blinking
};

// Each step, applied to its from-band, leaves the to-band, and resets only when it must remove.
constexpr int brightBit = 1, blinkBit = 2;
// Plays a prefix on a band as a terminal would, reading it as pairs of a digit and ';'. Anything
// else gives -1, which equals no band and so fails the check below.
constexpr int BandAfter(int band, std::string_view prefix) {
    for (std::size_t at = 0; at + 1 < prefix.size(); at += 2) {
        if (prefix[at + 1] != ';') return -1;
        switch (prefix[at]) {
            case '0': band = 0; break;
            case '1': band |= brightBit; break;
            case '5': band |= blinkBit; break;
            default: return -1;
        }
    }
    return prefix.size() % 2 == 0 ? band : -1;
}
static_assert([] {
    for (int to = 0; to < 4; ++to)
        for (int from = 0; from < 4; ++from) {
            const Transition& step = transitions[to][from];
            // A band doubles as a bit set, bright 1 and blinking 2. From 3 to 1 the blink bit is
            // left over, so the step must start with a reset; from 1 to 3 nothing is.
            const bool mustRemove = (from & ~to) != 0;
            if (BandAfter(from, step.prefix) != to || step.reset != mustRemove ||
                step.prefix.starts_with("0;") != mustRemove)
                return false;
        }
    return true;
}(), "every step reaches its band");
}  // namespace

void SendRemote(std::string_view text) {
    for (char c : text) CommSendChar(static_cast<std::uint8_t>(c));
}

void WriteBoth(std::string_view text) {
    const std::string_view cut = CutToCapacity(text);
    if (!door.localMode) SendRemote(cut);
    if (door.localAnsi)
        LocalAnsiWrite(cut);
    else
        StandardWrite(cut);
}

// The line end has to fit into the 255 characters with the text. A text of 254 is sent with the
// carriage return alone, and one of 255 or more with neither. The plain local branch ends its line
// in any case.
void WriteLineBoth(std::string_view text) {
    const ShortText<255> cut(text);
    const ShortText<255> withLineEnd = cut + "\r\n";
    if (!door.localMode) SendRemote(withLineEnd);
    if (door.localAnsi)
        LocalAnsiWrite(withLineEnd);
    else
        StandardWriteLine(cut);
}

void ClearBoth() {
    if (!door.localMode) SendRemote("\x1b[2J");
    ClearWindow();
}

// The colour is recorded even when the local screen doesn't show it.
void SetLocalForeground(int colour) {
    if (door.localColor) SetTextColor(colour);
    door.localForeground = static_cast<std::uint16_t>(colour);
}

void SetLocalBackground(int colour) {
    if (door.localColor) SetTextBackground(colour);
    door.localBackground = static_cast<std::uint16_t>(colour);
}

// Colours run from 0 to 31: colour / 8 is the band and colour % 8 the base colour. From 12 to 4 on
// background 2 the step is "0;", the colour 31 and the background 42, giving "\x1b[0;31;42m".
void SetForeground(int colour) {
    if (colour < 0 || colour > 31 || colour == door.currentForeground) return;
    SetLocalForeground(colour);
    if (!door.localMode) {
        std::string sequence = "\x1b[";
        // Light grey on black is what a reset leaves, so a lone 0 is enough from any band.
        if (colour == 7 && door.currentBackground == 0) {
            sequence += "0";
        } else {
            const Transition& step = transitions[Band(colour)][Band(door.currentForeground)];
            sequence += step.prefix;
            sequence += std::to_string(ansiForegroundCodes[colour % 8]);
            // The reset has also put the background back to black, so another one must be sent
            // again.
            if (step.reset && door.currentBackground != 0) {
                sequence += ';';
                sequence += std::to_string(ansiBackgroundCodes[door.currentBackground]);
            }
        }
        sequence += "m";
        SendRemote(sequence);
    }
    // Recorded last, because the step above is chosen from the old foreground.
    door.currentForeground = static_cast<std::uint8_t>(colour);
}

void SetBackground(int colour) {
    if (colour < 0 || colour > 7 || colour == door.currentBackground) return;
    SetLocalBackground(colour);
    door.currentBackground = static_cast<std::uint8_t>(colour);
    if (door.localMode) return;
    // Colour 7 has neither bright nor blink, so the reset takes nothing away. With other colours
    // it would, and only the background code is sent.
    if (door.currentForeground == 7 && colour == 0)
        SendRemote("\x1b[0m");
    else
        SendRemote("\x1b[" + std::to_string(ansiBackgroundCodes[colour]) + "m");
}
