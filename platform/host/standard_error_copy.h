#pragma once
// The process's standard error as the sink of DOS standard error: a line is written there only
// when descriptor 2 is neither the caller's line nor the terminal the sysop's screen is drawn on.
// A trace's lines go there the same way, but only when they go without waiting.
// sysopScreenOnTerminal: the sysop's screen is drawn on the controlling terminal.
void ConnectStandardErrorCopy(bool sysopScreenOnTerminal);
