#pragma once
// The sysop's terminal: when the process has a controlling terminal that is not the caller's
// line, the text screen is drawn there and keys are read from it. Otherwise the screen is kept
// in memory only.
bool SysopTerminalOpen();
void SysopTerminalClose();
bool SysopTerminalActive();
