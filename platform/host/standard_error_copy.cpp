#include "platform/host/standard_error_copy.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/dos/standard_error.h"
#include "platform/host/host_line_setting.h"
#include "platform/host/terminal_device.h"
#include "platform/pc/com_lines.h"

namespace {
bool SameFile(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsCallersLine(const struct stat& error) {
    if (S_ISCHR(error.st_mode) && CallerLineUsesDevice(error.st_rdev)) return true;  // a terminal, by any name
    for (int comPort = 1; comPort <= comPortCount; ++comPort) {
        HostLineSetting line;
        std::string ignored;
        if (!ParseHostLineSetting(ComSettingValue(comPort), line, ignored)) continue;
        if (line.kind == HostLineKind::Stdio && (SameFile(error, STDIN_FILENO) || SameFile(error, STDOUT_FILENO)))
            return true;
        if (line.kind == HostLineKind::Fd && SameFile(error, line.fd)) return true;
    }
    return false;
}

bool sysopScreenDrawn = false;

// The sysop's screen is drawn on the session's controlling terminal.
bool IsDrawnTerminal() {
    return sysopScreenDrawn && ::isatty(STDERR_FILENO) && ::tcgetsid(STDERR_FILENO) == ::getsid(0);
}

bool MayWrite() {
    struct stat error {};
    return ::fstat(STDERR_FILENO, &error) == 0 && !IsCallersLine(error) && !IsDrawnTerminal();
}

void WriteToProcess(std::string_view line) {
    if (!MayWrite()) return;
    std::string text(line);
    text += '\n';
    // One write: lines of several doors sharing the board's capture stay whole.
    const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

// The descriptor is the board's, so its flags stay as they are: a write goes only when poll says
// it will not wait, which for a pipe holds for up to PIPE_BUF bytes.
bool TryWriteToProcess(std::string_view lines) {
    if (lines.size() > PIPE_BUF || !MayWrite()) return false;
    pollfd ready{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
    return ::write(STDERR_FILENO, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
}
}  // namespace

void ConnectStandardErrorCopy(bool sysopScreenOnTerminal) {
    sysopScreenDrawn = sysopScreenOnTerminal;
    SetStandardErrorSink(&WriteToProcess);
    SetStandardErrorTryWriter(&TryWriteToProcess);
    SetStandardErrorPlaceCheck(&MayWrite);
}
