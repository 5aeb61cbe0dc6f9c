#pragma once
// DOS standard output before the screen is set up (handle 1): what the program writes reaches the
// process's own standard output, for a help text that a shell pipes or redirects.
#include <string_view>

void WriteStandardOutput(std::string_view text);
