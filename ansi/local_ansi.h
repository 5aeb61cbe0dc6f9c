#pragma once
// Renders text meant for the caller's ANSI terminal on the local screen: carries out the escape
// sequences it knows, writes everything else plainly. State is kept across calls, so a sequence
// may arrive one character at a time.
#include <cstdint>
#include <string_view>

void LocalAnsiWrite(std::string_view text);
// One character, as a screen file hands them out: the same as a text of one.
void LocalAnsiWriteChar(std::uint8_t c);
void LocalAnsiReset();
// Power-on state (everything false, zero or empty), for tests.
void ResetLocalAnsiModule();
