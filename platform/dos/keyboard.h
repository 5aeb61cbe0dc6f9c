#pragma once
// The PC keyboard as the BIOS presents it: a queue of keys, each an ASCII code, or NUL followed by
// a scan code for an extended key (cursor keys, F1-F10, ...). The sysop's terminal fills it; tests
// script it, optionally at given times of the program clock.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/machine_steps.h"

// Whether there is a keyboard to type on at all, and why not: the host may have no terminal for
// the sysop. The host tells the machine at boot; a machine comes with one.
bool KeyboardPresent();
const std::string& KeyboardMissingReason();
void SetKeyboardMissing(std::string reason);

namespace keyboard_detail {
extern bool keyWaiting;  // a key is queued (due or not) or an extended key's scan code is pending
bool KeyAvailableWaiting();
bool KeyDue();
}  // namespace keyboard_detail

// Never blocks; takes the program's step (the machine may deliver a key). Asked before every
// character of a screen, mostly of an empty queue: that case is in line.
inline bool KeyAvailable() {
    if (keyboard_detail::keyWaiting) return keyboard_detail::KeyAvailableWaiting();
    MachinePump();
    return keyboard_detail::keyWaiting && keyboard_detail::KeyDue();
}
std::uint8_t ReadKeyboard();  // waits; an extended key gives NUL, then its scan code

// standardInput: a line typed at the local keyboard with echo and backspace editing, ended by
// Enter; at most 126 characters.
std::string StandardReadLine();
inline constexpr std::size_t standardInputCapacity = 126;

void KeyboardPush(std::uint8_t ascii);
void KeyboardPushExtended(std::uint8_t scanCode);
void KeyboardPushText(std::string_view text);
void KeyboardPushAt(std::uint64_t atMs, std::uint8_t ascii);
void KeyboardPushTextAt(std::uint64_t atMs, std::string_view text);
void KeyboardPushExtendedAt(std::uint64_t atMs, std::uint8_t scanCode);
std::size_t KeyboardQueued();

// Where the keys pushed from now on come from: the machine's own keyboard (the sysop's terminal)
// or a console attached from elsewhere. The key at the front of the queue keeps its origin.
enum class KeyOrigin : std::uint8_t { console, attached };
void SetKeyOrigin(KeyOrigin origin);
KeyOrigin NextKeyOrigin();  // of the next key read; console when none is queued

// A resident program's hold on the keyboard, as a TSR hooks INT 9: each extended key pushed is
// shown to the filter first, and a key it takes (returns true) never reaches the queue.
using ExtendedKeyFilter = bool (*)(std::uint8_t scanCode);
void SetExtendedKeyFilter(ExtendedKeyFilter filter);
KeyOrigin FilteredKeyOrigin();  // of the key the filter was shown last

namespace scan {
inline constexpr std::uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67,
                              f10 = 68;
inline constexpr std::uint8_t home = 71, up = 72, pageUp = 73, left = 75, right = 77, end = 79, down = 80,
                              pageDown = 81, insert = 82, del = 83;
// Alt and a letter: the scan code of the letter's key.
inline constexpr std::uint8_t altQ = 16, altW = 17, altE = 18, altR = 19, altT = 20, altY = 21, altU = 22, altI = 23,
                              altO = 24, altP = 25, altA = 30, altS = 31, altD = 32, altF = 33, altG = 34, altH = 35,
                              altJ = 36, altK = 37, altL = 38, altZ = 44, altX = 45, altC = 46, altV = 47, altB = 48,
                              altN = 49, altM = 50;
}  // namespace scan

