#pragma once
// The status row of the sysop's screen, the time limit, and the cursor services it needs.
#include <cstdint>
#include <string_view>

void UpdateStatusLine();
// Text shown on the status row in place of the caller's name and the door's label for a while.
void ShowOnStatusLine(std::string_view text, std::uint16_t forMs);
void ResetStatusLine();
void ElapsedTime(int& hours, int& minutes, int& seconds);
std::int16_t MinutesLeft();
void HideCursor();
void ShowCursor();
int CharacterHeight();
int AdapterType();
