// What the sysop's terminal costs while text pours onto the local screen: lines per second written
// character by character (a machine step after each, as the door checks keys), with the screen in
// memory only and with it drawn on a pseudo-terminal, and the bytes that reached the terminal.
// Redraws are paced, so the bytes stay far below one screen per line.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/machine_steps.h"
#include "platform/host/test_machine.h"
#include "platform/host/sysop_terminal.h"
#include "platform/dos/text_screen.h"

namespace {
constexpr int lines = 20'000;
const std::string textLine = "The quick brown fox jumps over the lazy dog; sysop chat waits for RIP callers.";

double LinesPerSecond() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
        const std::string line = std::to_string(i) + " " + textLine;  // no two rows alike
        for (char c : line) {
            StandardWriteChar(static_cast<std::uint8_t>(c));
            MachinePump();
        }
        StandardWriteLine();
    }
    MachineIdle();  // the last frame, as when the door waits
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return lines / elapsed.count();
}

// The writer: a session of its own whose controlling terminal is the pseudo-terminal.
int Writer(const char* slaveName) {
    ::setsid();
    const int slave = ::open(slaveName, O_RDWR);
    if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) return 2;
    ResetMachineForTests();
    UseRealClock();
    const double inMemory = LinesPerSecond();
    if (!SysopTerminalOpen()) return 3;
    const double drawn = LinesPerSecond();
    SysopTerminalClose();
    std::printf("sysop terminal: %.0f lines/s in memory only, %.0f lines/s drawn on a terminal\n", inMemory, drawn);
    std::fflush(stdout);
    return 0;
}
}  // namespace

int main() {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = screenLines;
    size.ws_col = screenColumns;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 1;
    const std::string slaveName = ::ttyname(slave);
    ::setenv("TERM", "xterm-256color", 1);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(master);
        ::close(slave);
        std::_Exit(Writer(slaveName.c_str()));
    }
    // The slave stays open here too, so that reading never meets a closed terminal.
    std::size_t bytes = 0;
    char buffer[65536];
    int status = 0;
    bool ended = false;
    for (int quietPolls = 0; quietPolls < 600;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) > 0 && (fd.revents & POLLIN) != 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                bytes += static_cast<std::size_t>(n);
                quietPolls = 0;
                continue;
            }
        }
        if (ended) break;  // nothing more after the writer's end
        ended = ::waitpid(writer, &status, WNOHANG) == writer;
        ++quietPolls;
    }
    if (!ended) ::waitpid(writer, &status, 0);
    ::close(slave);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sysop terminal: the writer failed (%d)\n", status);
        return 1;
    }
    std::printf("sysop terminal: %zu bytes reached the terminal for %d lines (%.1f per line)\n", bytes, lines,
                static_cast<double>(bytes) / lines);
    return 0;
}
