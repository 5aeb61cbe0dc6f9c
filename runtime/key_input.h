#pragma once
// One key stream merged from the caller's line and the local keyboard.
#include <cstdint>

bool GetRemoteChar(std::uint8_t& ch);
std::uint8_t WaitRawKey();
std::uint8_t GetKey();
std::uint8_t GetFilteredKey();
std::uint8_t FilterKey(std::uint8_t key);  // a code of the filter set becomes "."
// The same for text that may hold the PC's letters (the chat): 128..254 are kept.
std::uint8_t FilterTextKey(std::uint8_t key);
bool KeyWaiting();
// The key GetKey returned last came from the caller's line, not a keyboard of the sysop.
bool LastKeyFromCaller();
void ResetKeyInput();
