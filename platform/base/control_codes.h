#pragma once
// The ASCII control codes the door reads and writes, named once.
#include <cstdint>

namespace ascii {
inline constexpr std::uint8_t bell = 7;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t lineFeed = 10;
inline constexpr std::uint8_t formFeed = 12;
inline constexpr std::uint8_t carriageReturn = 13;
inline constexpr std::uint8_t shiftOut = 14;
inline constexpr std::uint8_t ctrlZ = 26;  // the end of a DOS text file
inline constexpr std::uint8_t escape = 27;
inline constexpr std::uint8_t del = 127;
}  // namespace ascii
