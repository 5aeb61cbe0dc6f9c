#pragma once
// Choosing and running the drop-file reader for the board type, and the routines the readers share.
#include <cstdint>
#include <string_view>

#include "platform/dos_files.h"
#include "runtime/short_text.h"

void ReadDropFile();

ShortText<255> ReadTextLine(DosFile& file);
std::int32_t TextToNumber(std::string_view text);
ShortText<255> NumberToText(std::uint32_t value);
ShortText<255> ToUpper(std::string_view text);
void SplitName(std::string_view text, ShortText<30>& first, ShortText<30>& last);
void SplitName(std::string_view text, ShortText<31>& first, ShortText<31>& last);
[[noreturn]] void AbortWithError(std::string_view message);
