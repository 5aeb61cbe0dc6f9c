#pragma once
// One clock for the whole program: real in the program, virtual in tests, so a page of 18 seconds
// or a 2-second error pause costs no wall time in a test.
#include <cstdint>

void DelayMs(std::uint16_t milliseconds);
void GetClockTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths);
// The DOS date (INT 21h 2Ah): local date; a virtual clock starts on 2000-01-01.
void GetClockDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);

std::uint64_t MonotonicMs();
std::uint64_t MonotonicUs();

// Tests: the clock stands still until the program waits or idles. secondsOfDay is the time of
// day at which it starts. Past the deadline the program is ended with virtualTimeoutExitCode, so
// a door that waits for input that never comes cannot hang a test.
void UseVirtualClock(std::uint32_t secondsOfDay = 12 * 3600, std::uint64_t deadlineMs = 600'000);
void UseRealClock();
// Asked at every machine step, so it is answered inline.
inline bool clockIsVirtual = false;
inline bool ClockIsVirtual() { return clockIsVirtual; }
void AdvanceVirtualUs(std::uint64_t microseconds);
inline constexpr int virtualTimeoutExitCode = 124;
