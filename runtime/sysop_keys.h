#pragma once
// The sysop's keys, at the local keyboard and at an attached console alike, as door kits have
// them. They are taken from the keyboard before the door's flow reads it (so they never reach the
// caller) and carried out at the door's next idle point:
//   Alt-H  hang up on the caller: the door ends as on a lost carrier
//   Alt-C  start the chat, where the flow waits for a key and lets the sysop (SysopChatWait)
//   Alt-A  give the caller 5 more minutes      Alt-T  take 5 minutes
//   Up     give 1 minute                       Down   take 1 minute
//   F1     these keys, on the status line for a few seconds
#include <cstdint>
#include <string_view>

#include "platform/dos/keyboard.h"

inline constexpr std::int16_t sysopMinutesStep = 5;
inline constexpr std::string_view sysopKeysHelp = "Alt-H hang up  Alt-C chat  Alt-A/Up +5/+1 min  Alt-T/Down -5/-1  F1";

// Thrown out of a key wait the flow has opened to the sysop's chat (a SysopChatWait in scope)
// when the sysop presses Alt-C; the flow catches it and goes to the chat.
struct SysopStartsChat {};
// While one lives, the flow's key waits give way to Alt-C; outside one, Alt-C does nothing.
class SysopChatWait {
public:
    SysopChatWait();
    ~SysopChatWait();
    SysopChatWait(const SysopChatWait&) = delete;
    SysopChatWait& operator=(const SysopChatWait&) = delete;
};
// True once: the sysop pressed Alt-C while the flow waits in a SysopChatWait (and it is logged).
bool TakeSysopChat();
// Throws SysopStartsChat when TakeSysopChat says so: the key waits call it.
void CheckSysopChat();
KeyOrigin SysopChatOrigin();  // where the last Alt-C was pressed

void InstallSysopKeys();
void ResetSysopKeys();
