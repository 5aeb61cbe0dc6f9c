#pragma once
// One key stream merged from the caller's line and the local keyboard.
#include <cstdint>

bool GetRemoteChar(std::uint8_t& ch);
std::uint8_t WaitRawKey();
std::uint8_t GetKey();
std::uint8_t GetFilteredKey();
bool KeyWaiting();
void ResetKeyInput();

// The caller is gone: the door says so and ends (with exit code 0).
[[noreturn]] void CarrierDropped();
