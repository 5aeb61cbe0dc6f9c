#pragma once
// One key stream merged from the caller's line and the local keyboard.
#include <cstdint>

#include "comm/comm_front.h"
#include "platform/dos/keyboard.h"
#include "runtime/door_state.h"

bool GetRemoteChar(std::uint8_t& ch);
std::uint8_t WaitRawKey();
std::uint8_t GetKey();
std::uint8_t GetFilteredKey();
std::uint8_t FilterKey(std::uint8_t key);  // a code of the filter set becomes "."
// The same for text that may hold the PC's letters (the chat): 128..254 are kept.
std::uint8_t FilterTextKey(std::uint8_t key);
namespace key_input_detail {
// A remote character that arrived in the same poll as a local key, or that KeyWaiting took to
// look at; it is the next remote key read.
extern std::uint8_t heldRemoteKey;
bool RemoteKeyTaken();
}  // namespace key_input_detail
// The caller's line as a screen takes it for all its characters: none in local mode, else the
// driver's. Both are set at start-up and stay.
enum class CallerLine : std::uint8_t { local, fossil, uart };
inline CallerLine CurrentCallerLine() {
    if (door.localMode) return CallerLine::local;
    return comm_detail::usingFossil ? CallerLine::fossil : CallerLine::uart;
}
// Asked before every character of a screen, mostly with nothing held and nothing arrived: that
// case is in line and calls the line's status and the keyboard, nothing else.
template <CallerLine line>
bool KeyWaitingOn() {
    if constexpr (line != CallerLine::local) {
        constexpr CommDriver driver = line == CallerLine::fossil ? CommDriver::fossil : CommDriver::uart;
        if (key_input_detail::heldRemoteKey != 0) return true;
        if (CommCharWaitingOn<driver>() && key_input_detail::RemoteKeyTaken()) return true;
    }
    return KeyAvailable();
}
inline bool KeyWaiting() {
    switch (CurrentCallerLine()) {
        case CallerLine::local: return KeyWaitingOn<CallerLine::local>();
        case CallerLine::fossil: return KeyWaitingOn<CallerLine::fossil>();
        case CallerLine::uart: break;
    }
    return KeyWaitingOn<CallerLine::uart>();
}
// The key GetKey returned last came from the caller's line, not a keyboard of the sysop.
bool LastKeyFromCaller();
void ResetKeyInput();
