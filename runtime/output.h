#pragma once
// Everything the caller is shown goes to both screens: the serial line and the local screen.
#include <string_view>

void SendRemote(std::string_view text);
void WriteBoth(std::string_view text);
void WriteLineBoth(std::string_view text);
void ClearBoth();
void SetForeground(int colour);
void SetBackground(int colour);
void SetLocalForeground(int colour);
void SetLocalBackground(int colour);
