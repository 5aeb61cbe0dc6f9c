#pragma once
// The PC keyboard as the BIOS presents it: a queue of keys, each an ASCII code, or NUL followed by
// a scan code for an extended key (cursor keys, F1-F10, ...). The sysop's terminal fills it; tests
// script it, optionally at given times of the program clock.
#include <cstdint>
#include <string>
#include <string_view>

bool KeyAvailable();          // never blocks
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

namespace scan {
inline constexpr std::uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67,
                              f10 = 68;
inline constexpr std::uint8_t home = 71, up = 72, pageUp = 73, left = 75, right = 77, end = 79, down = 80,
                              pageDown = 81, insert = 82, del = 83;
}  // namespace scan

