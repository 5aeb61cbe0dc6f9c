#pragma once
// The PC speaker on the sysop's terminal: a virtual console has the PC's tone, any other terminal
// a bell, rung once per tone.

bool IsVirtualConsole(int fd);
// Sounds frequencyHz (0: silence, bellEvent: the bell) on the terminal written through outputFd.
void SoundOnTerminal(int outputFd, bool console, int frequencyHz);
// Sets (0: stops) the tone of a virtual console; false when the terminal has none.
bool ConsoleToneSet(int outputFd, bool console, int frequencyHz);
