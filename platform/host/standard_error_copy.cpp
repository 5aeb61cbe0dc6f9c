#include "platform/host/standard_error_copy.h"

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

void WriteToProcess(std::string_view line) {
    struct stat error {};
    if (::fstat(STDERR_FILENO, &error) != 0 || IsCallersLine(error) || IsDrawnTerminal()) return;
    std::string text(line);
    text += '\n';
    // One write: lines of several doors sharing the board's capture stay whole.
    const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

}  // namespace

void ConnectStandardErrorCopy(bool sysopScreenOnTerminal) {
    sysopScreenDrawn = sysopScreenOnTerminal;
    SetStandardErrorSink(&WriteToProcess);
}
