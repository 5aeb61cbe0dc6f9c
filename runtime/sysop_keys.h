#pragma once
// The sysop's keys, at the local keyboard and at an attached console alike, as door kits have
// them. They are taken from the keyboard before the door's flow reads it (so they never reach the
// caller) and carried out at the door's next idle point:
//   Alt-H  hang up on the caller: the door ends as on a lost carrier
//   Alt-A  give the caller 5 more minutes      Alt-T  take 5 minutes
//   F1     these keys, on the status line for a few seconds
#include <cstdint>
#include <string_view>

inline constexpr std::int16_t sysopMinutesStep = 5;
inline constexpr std::string_view sysopKeysHelp = "Alt-H hang up  Alt-A +5 min  Alt-T -5 min  F1 keys";

void InstallSysopKeys();
void ResetSysopKeys();
