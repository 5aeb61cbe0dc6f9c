#include "platform/host/standard_error_copy.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/dos/program_status.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/text_screen.h"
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

}  // namespace

bool StandardErrorMayBeWritten() {
    struct stat error {};
    return ::fstat(STDERR_FILENO, &error) == 0 && !IsCallersLine(error) && !IsDrawnTerminal();
}

namespace {
// The last lines written, so that the end does not repeat a report standard error has already.
constexpr std::size_t rememberedLines = 16;
std::vector<std::string> written;
}  // namespace

void CopyLineToStandardError(std::string_view line) {
    if (!StandardErrorMayBeWritten()) return;
    if (written.size() == rememberedLines) written.erase(written.begin());
    written.emplace_back(line);
    std::string text(line);
    text += '\n';
    // One write: lines of several doors sharing the board's capture stay whole.
    const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

// The descriptor is the board's, so its flags stay as they are: a write goes only when poll says
// it will not wait, which for a pipe holds for up to PIPE_BUF bytes.
bool TryCopyToStandardError(std::string_view lines) {
    if (lines.size() > PIPE_BUF || !StandardErrorMayBeWritten()) return false;
    pollfd ready{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
    return ::write(STDERR_FILENO, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
}

namespace {
constexpr std::size_t endLines = 4;  // enough for the end's own lines ("Carrier Dropped...", the driver's)

std::string Utf8Row(int row) {
    std::string text;
    for (const char c : ScreenRowText(row)) AppendUtf8(text, cp437ToUnicode[static_cast<std::uint8_t>(c)]);
    return text;
}
}  // namespace

void CopyProgramEndToStandardError() {
    // A terminal the door does not draw on is one it leaves alone (a door in the background of a
    // shell); the end is for a board's capture, a file or a pipe.
    if (!StandardErrorMayBeWritten() || ::isatty(STDERR_FILENO)) return;
    std::vector<std::string> rows;
    bool news = false;  // a line standard error does not have yet
    for (int row = screenLines - 1; row >= 1 && rows.size() < endLines; --row) {
        const std::string text = ScreenRowText(row);
        if (text.empty()) continue;
        news = news || std::find(written.begin(), written.end(), text) == written.end();
        rows.insert(rows.begin(), Utf8Row(row));
    }
    if (!news) return;
    const ProgramStatus& status = PublishedProgramStatus();
    std::string text = "tolvane";
    if (status.node > 0) text += ", node " + std::to_string(status.node);
    if (!status.ending.empty()) text += ", " + status.ending;
    text += ": the last lines of its screen:\n";
    for (const std::string& row : rows) text += "  " + row + "\n";
    // One write: the ends of several doors sharing the board's capture stay whole.
    const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

void StartStandardErrorCopy(bool sysopScreenOnTerminal) { sysopScreenDrawn = sysopScreenOnTerminal; }
