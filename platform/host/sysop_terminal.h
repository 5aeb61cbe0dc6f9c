#pragma once
// The sysop's terminal: when the process has a controlling terminal (/dev/tty) that is not the
// caller's line, the text screen is drawn there and keys are read from it; the PC speaker sounds
// there too. Otherwise the screen is kept in memory only. TOLVANE_SYSOP_SCREEN=off keeps it in
// memory even with a terminal at hand.
//
// The terminal is put back as it was on every end: SysopTerminalClose (the machine's shutdown),
// an exit from anywhere (atexit), and a crash (a handler writes the saved reset bytes).
#include <string>

// True when the terminal is taken over; false leaves the screen in memory only.
bool SysopTerminalOpen();
// Why the last SysopTerminalOpen gave no terminal, for the sysop ("the door has no controlling
// terminal, and standard input is not a terminal").
const std::string& SysopTerminalMissingReason();
void SysopTerminalClose();
// The speaker's sound on the terminal (a console tone, else a bell); nothing while none is open.
void SoundOnSysopTerminal(int frequencyHz);
