#pragma once
// The last line of defence for the sysop's terminal: while it is open, the bytes that reset it
// and its original modes are kept ready, and a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS) puts them back with async-signal-safe calls before the signal goes on to
// whatever handled it before.
#include <termios.h>

#include <string_view>

// console: a Linux virtual console, whose speaker tone must be silenced too.
void ArmTerminalRestore(int fd, const termios& original, std::string_view resetBytes, bool console);
void DisarmTerminalRestore();
