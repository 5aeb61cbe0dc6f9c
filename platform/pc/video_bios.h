#pragma once
// The video BIOS (INT 10h) and the equipment list (INT 11h), answered as a VGA with a colour
// display and a 16-line font would (tests may boot an older adapter: video_adapters.h).
#include <cstdint>

namespace video {
inline constexpr std::uint8_t interrupt = 0x10;
inline constexpr std::uint8_t equipmentInterrupt = 0x11;
// Functions, in AH.
inline constexpr std::uint8_t setCursorType = 0x01;       // CH, CL: first and last scan line
inline constexpr std::uint8_t characterGenerator = 0x11;  // AL = fontInformation: CX, DL
inline constexpr std::uint8_t alternateSelect = 0x12;     // BL = egaInformation: BH, BL, CX
inline constexpr std::uint8_t fontInformation = 0x30;
inline constexpr std::uint8_t egaInformation = 0x10;
}  // namespace video

void BootVideoBios();
