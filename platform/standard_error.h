#pragma once
// DOS standard error (handle 2). A board that runs the door without a terminal often keeps what
// the door writes there, so reports the local screen shows are copied to it; but never onto the
// caller's line, and never into the terminal the sysop's screen is drawn on, where the copy would
// only garble that screen.
#include <string>
#include <string_view>

// Writes the line to standard error when it reaches someone else than the caller and the sysop's
// drawn screen; otherwise drops it.
void StandardErrorWriteLine(std::string_view text);

// Tests: where the lines go instead of the process's standard error (nullptr: nowhere).
using StandardErrorSink = void (*)(std::string_view line);
void SetStandardErrorSink(StandardErrorSink sink);
void ResetStandardError();  // tests: lines go nowhere
