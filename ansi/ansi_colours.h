#pragma once
// The ANSI colour codes of the PC's eight colours, both ways: what the door sends for a colour
// and what the local interpreter draws for a code.
#include <array>
#include <cstdint>

inline constexpr std::array<int, 8> ansiForegroundCodes = {30, 34, 32, 36, 31, 35, 33, 37};
inline constexpr std::array<int, 8> ansiBackgroundCodes = {40, 44, 42, 46, 41, 45, 43, 47};
inline constexpr auto ansiToPcColour =
    std::to_array<std::uint8_t>({0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15});
// The PC colour of each ANSI colour undoes the code sent for it, normal and bright.
static_assert([] {
    if (ansiToPcColour.size() != 16) return false;
    for (int pc = 0; pc < 8; ++pc) {
        const int ansi = ansiForegroundCodes[pc] - 30;
        if (ansiToPcColour[ansi] != pc || ansiToPcColour[ansi + 8] != pc + 8) return false;
        if (ansiBackgroundCodes[pc] != ansiForegroundCodes[pc] + 10) return false;
    }
    return true;
}(), "the ANSI colour tables agree");
