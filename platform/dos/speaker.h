#pragma once
// The PC speaker. Every tone and bell is recorded on the program clock so tests can see them;
// the sysop's terminal makes them audible (console tone on a Linux virtual console, else a bell).
#include <cstdint>
#include <vector>

void StartTone(int frequencyHz);
void StopTone();
void Beep();  // BEL written to the screen
bool ToneSounding();  // a tone was started and not stopped

struct SpeakerEvent {
    std::uint64_t atMs;
    int frequencyHz;  // 0 = silence, bellEvent = a bell
};
inline constexpr int bellEvent = -1;

const std::vector<SpeakerEvent>& SpeakerEvents();


