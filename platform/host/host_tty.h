#pragma once
// A serial tty on the host as the caller's line: raw 8N1 termios, the line speed, DCD as carrier.
#include <termios.h>

struct SavedTty {
    bool saved = false;
    termios settings{};
};

// Raw mode, 8 data bits, no parity, 1 stop bit. modemControl: CLOCAL off, so a lost DCD hangs
// the line up. The settings found are kept in saved for RestoreTty.
bool MakeTtyRaw(int fd, bool modemControl, SavedTty& saved);
void RestoreTty(int fd, const SavedTty& saved);
// Sets the nearest speed the host knows at or below the rate.
void SetTtySpeed(int fd, long bitsPerSecond);
// Lowers DTR: a modem on the line hangs up. Nothing on a descriptor without modem lines.
void DropTtyTerminalReady(int fd);
// 1 when DCD is on, 0 when off, -1 when the device has no modem lines (a pseudo-terminal).
int TtyCarrier(int fd);
