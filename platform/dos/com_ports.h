#pragma once
// The PC's serial ports as DOS and the BIOS number them: COM1 .. COM4.
#include <array>

inline constexpr int comPortCount = 4;

// One value for each COM port, COM1 first.
template <typename T>
using PerComPort = std::array<T, comPortCount>;
