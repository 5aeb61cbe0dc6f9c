#include "platform/host/sysop_terminal_output.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace {
// One frame of curses must fit in the pipe, as curses writes it whole before we read: a full
// 80x25 redraw with a colour change at every cell and UTF-8 glyphs is well below this.
constexpr int pipeBytes = 1 << 20;
constexpr std::size_t readChunkBytes = 16 * 1024;
constexpr int closeGraceMs = 200;

struct Output {
    int terminalFd = -1;
    int pipeRead = -1;
    std::FILE* stream = nullptr;  // the pipe's write end, for curses
    std::string waiting;          // read from the pipe, not yet taken by the terminal
    std::size_t sent = 0;
};
Output output;

void TakeFromPipe() {
    if (output.stream != nullptr) std::fflush(output.stream);
    char buffer[readChunkBytes];
    for (;;) {
        const ssize_t got = ::read(output.pipeRead, buffer, sizeof buffer);
        if (got > 0) {
            output.waiting.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return;
    }
}

void Drop() {
    output.waiting.clear();
    output.sent = 0;
}
}  // namespace

std::FILE* OpenTerminalOutput(int terminalFd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(ends[1], F_SETPIPE_SZ, pipeBytes);  // the default 64 KiB still holds a frame
    std::FILE* stream = ::fdopen(ends[1], "w");
    if (stream == nullptr) {
        ::close(ends[0]);
        ::close(ends[1]);
        return nullptr;
    }
    ::fcntl(terminalFd, F_SETFL, ::fcntl(terminalFd, F_GETFL) | O_NONBLOCK);
    output = Output{terminalFd, ends[0], stream, {}, 0};
    return stream;
}

void CloseTerminalOutput() {
    if (output.stream != nullptr) std::fclose(output.stream);
    if (output.pipeRead >= 0) ::close(output.pipeRead);
    output = Output{};
}

bool SendTerminalOutput() {
    TakeFromPipe();
    while (output.sent < output.waiting.size()) {
        const ssize_t n =
            ::write(output.terminalFd, output.waiting.data() + output.sent, output.waiting.size() - output.sent);
        if (n > 0) {
            output.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            Drop();
            return false;
        }
    }
    Drop();
    return true;
}

bool TerminalOutputDrained() { return output.sent == output.waiting.size(); }

void QueueTerminalOutput(std::string_view bytes) {
    TakeFromPipe();
    output.waiting.append(bytes);
}

void CollectTerminalOutput(std::vector<pollfd>& fds) {
    if (output.terminalFd >= 0 && !TerminalOutputDrained()) fds.push_back({output.terminalFd, POLLOUT, 0});
}

void FinishTerminalOutput(std::string_view resetBytes) {
    if (!SendTerminalOutput() || TerminalOutputDrained()) return;
    ::tcflow(output.terminalFd, TCOON);
    // Wall-clock time: this is the host's terminal, whatever clock the program runs on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(closeGraceMs);
    while (!TerminalOutputDrained() && std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd room{output.terminalFd, POLLOUT, 0};
        if (::poll(&room, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) break;
        if (!SendTerminalOutput()) return;
    }
    if (TerminalOutputDrained()) return;
    Drop();
    ::tcflush(output.terminalFd, TCOFLUSH);
    QueueTerminalOutput(resetBytes);
    SendTerminalOutput();
}
