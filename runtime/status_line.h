#pragma once
// The status row of the sysop's screen, the time limit, and the cursor services it needs.
#include <cstdint>

void UpdateStatusLine();
void ElapsedTime(int& hours, int& minutes, int& seconds);
std::int16_t MinutesLeft();
void HideCursor();
void ShowCursor();
int CharacterHeight();
int AdapterType();
