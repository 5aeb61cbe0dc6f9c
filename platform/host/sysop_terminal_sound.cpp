/*
 * Sounds a frequency on the terminal by trying the kernel console's own tone first, with curses'
 * beep() standing in when that tone cannot be set.
 */
#include "platform/host/sysop_terminal_sound.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <sys/ioctl.h>

#include <algorithm>

#if __has_include(<linux/kd.h>)
#include <linux/kd.h>
#endif

#include "platform/dos/speaker.h"

namespace {
constexpr long timerInputHz = 1'193'180;  // the PC's timer input; the console tone divides it
}  // namespace

bool IsVirtualConsole(int fd) {
#ifdef KDGETMODE
    int mode = 0;
    return ::ioctl(fd, KDGETMODE, &mode) == 0;
#else
    (void)fd;
    return false;
#endif
}

bool ConsoleToneSet(int outputFd, bool console, int frequencyHz) {
#ifdef KIOCSOUND
    if (!console) return false;
    // At 440 Hz this gives 1193180 / 440 = 2711; a frequency above the timer input would divide to
    // 0, which stops the tone, hence the floor of 1.
    const long divisor = frequencyHz > 0 ? std::max(1L, timerInputHz / frequencyHz) : 0;
    return ::ioctl(outputFd, KIOCSOUND, divisor) == 0;
#else
    (void)outputFd;
    (void)console;
    (void)frequencyHz;
    return false;
#endif
}

void SoundOnTerminal(int outputFd, bool console, int frequencyHz) {
    if (frequencyHz == bellEvent) {
        beep();
        return;
    }
    // A request for silence that fails rings no bell.
    if (!ConsoleToneSet(outputFd, console, frequencyHz) && frequencyHz > 0) beep();
}
