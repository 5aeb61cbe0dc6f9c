/*
 * Puts a serial tty into raw mode, sets its line speed and works its modem lines through termios
 * and ioctl. The functions share no state but the constant speed table; the caller holds the
 * descriptor and the SavedTty that MakeTtyRaw fills and RestoreTty reads.
 */
#include "platform/host/host_tty.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>

#include "platform/base/table_checks.h"

namespace {
struct TtySpeed {
    long bitsPerSecond;
    speed_t code;
};
constexpr auto ttySpeeds = std::to_array<TtySpeed>({
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
});
static_assert(KeysUnique(ttySpeeds, [](const TtySpeed& s) { return s.bitsPerSecond; }) &&
                  KeysUnique(ttySpeeds, [](const TtySpeed& s) { return s.code; }),
              "each speed once");
static_assert(std::ranges::is_sorted(ttySpeeds, {}, &TtySpeed::bitsPerSecond), "slowest first: SetTtySpeed keeps the last at or below");
}  // namespace

bool MakeTtyRaw(int fd, bool modemControl, SavedTty& saved) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return false;
    // Kept before cfmakeraw changes the copy, so RestoreTty has the settings found even when the
    // tcsetattr below fails.
    saved.settings = settings;
    saved.saved = true;
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    settings.c_cflag |= CS8 | CREAD;
    if (modemControl) settings.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    // One byte at least: with O_NONBLOCK an empty read then fails with EAGAIN, and a read of 0
    // bytes can only mean the line was hung up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

void RestoreTty(int fd, const SavedTty& saved) {
    if (saved.saved) tcsetattr(fd, TCSANOW, &saved.settings);
}

void SetTtySpeed(int fd, long bitsPerSecond) {
    // A rate below the table, such as 110, keeps this slowest entry. Otherwise the last match
    // wins: 14400 passes 9600 but not 19200, so B9600 is set.
    speed_t code = ttySpeeds.front().code;
    for (const TtySpeed& s : ttySpeeds)
        if (s.bitsPerSecond <= bitsPerSecond) code = s.code;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return;
    cfsetispeed(&settings, code);
    cfsetospeed(&settings, code);
    tcsetattr(fd, TCSANOW, &settings);
}

int TtyCarrier(int fd) {
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) != 0) return -1;
    return (lines & TIOCM_CAR) != 0 ? 1 : 0;
}

void DropTtyTerminalReady(int fd) {
    // TIOCMBIC clears just the bits given here, so the other modem lines stay as they are.
    int lines = TIOCM_DTR;
    ioctl(fd, TIOCMBIC, &lines);
}
