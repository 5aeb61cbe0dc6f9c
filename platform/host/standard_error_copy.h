#pragma once
#include <string_view>

// The process's standard error as the sink of DOS standard error (the boot file connects these
// three): a line is written there only when descriptor 2 is neither the caller's line nor the
// terminal the sysop's screen is drawn on. A trace's lines go there the same way, but only when
// they go without waiting.
void CopyLineToStandardError(std::string_view line);
bool TryCopyToStandardError(std::string_view lines);
bool StandardErrorMayBeWritten();
// sysopScreenOnTerminal: the sysop's screen is drawn on the controlling terminal.
void StartStandardErrorCopy(bool sysopScreenOnTerminal);

// At the program's end: its last lines (the last rows of the local screen above the status row
// that hold anything) go to standard error under the same rule when it is a file or a pipe, so a
// board that captures a door's standard error learns how it ended even when nobody watched its
// screen. Nothing is written when standard error has those lines already (a set-up report).
void CopyProgramEndToStandardError();
