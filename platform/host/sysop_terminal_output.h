#pragma once
// The sysop terminal's output, which never holds up the door: curses writes into a pipe of ours,
// and what it wrote goes on to the terminal as fast as the terminal takes it, without blocking. A
// terminal on hold (Scroll Lock, XOFF, a session nobody reads) holds up only its own screen: the
// next frame is drawn once it has taken the last one, and as the text screen is the truth, that
// frame shows whatever changed meanwhile.
#include <poll.h>

#include <cstdio>
#include <string_view>
#include <vector>

// Opens the pipe and makes terminalFd non-blocking; answers the stream curses is to write to, or
// nullptr.
std::FILE* OpenTerminalOutput(int terminalFd);
void CloseTerminalOutput();

// Moves what curses wrote on to the terminal, as much as it takes now. False when the terminal
// has gone (its writes fail): what waits is dropped.
bool SendTerminalOutput();
// The terminal has taken everything: the next frame, or a bell, may be written.
bool TerminalOutputDrained();
// Bytes of our own (not through curses) behind what waits.
void QueueTerminalOutput(std::string_view bytes);
// The idle point wakes when a terminal with output waiting takes more.
void CollectTerminalOutput(std::vector<pollfd>& fds);

// The end: output on hold is let go, and the terminal gets a moment to take what waits. What it
// still does not take is discarded, its own queue too, so that the reset bytes reach it alone.
void FinishTerminalOutput(std::string_view resetBytes);
