#include "platform/host/terminal_restore.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#if __has_include(<linux/kd.h>)
#include <linux/kd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_set_death_callback(void (*callback)());
#endif

namespace {
// Faults and traps: the program cannot go on to an orderly end after them.
constexpr std::array crashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr std::size_t resetCapacity = 512;
constexpr std::size_t alternateStackBytes = 64 * 1024;

struct Saved {
    volatile std::sig_atomic_t armed = 0;
    int fd = -1;
    termios modes{};
    std::array<char, resetCapacity> bytes{};
    std::size_t length = 0;
    bool console = false;
    std::array<struct sigaction, crashSignals.size()> previous{};
    bool handlersInstalled = false;
};
Saved saved;

// A stack overflow leaves no stack for the handler; only used when nobody (a sanitizer) gave one.
alignas(16) std::array<std::byte, alternateStackBytes> alternateStack;

// Writes the reset bytes and sets the original modes, once; async-signal-safe.
void RestoreTerminalNow();

void OnCrash(int signalNumber, siginfo_t* info, void*) {
    RestoreTerminalNow();
    for (std::size_t i = 0; i < crashSignals.size(); ++i)
        if (crashSignals[i] == signalNumber) ::sigaction(signalNumber, &saved.previous[i], nullptr);
    // A fault repeats when its instruction runs again and then meets the previous handler with the
    // true context; a signal that was sent (kill, abort), a breakpoint and a refused system call
    // do not repeat and have to be raised again.
    const bool repeats = signalNumber != SIGABRT && signalNumber != SIGTRAP && signalNumber != SIGSYS;
    if (!repeats || info == nullptr || info->si_code <= 0) ::raise(signalNumber);
}

void EnsureAlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t mine{};
    mine.ss_sp = alternateStack.data();
    mine.ss_size = alternateStack.size();
    ::sigaltstack(&mine, nullptr);
}

void InstallCrashHandlers() {
    if (saved.handlersInstalled) return;
    EnsureAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < crashSignals.size(); ++i) ::sigaction(crashSignals[i], &action, &saved.previous[i]);
    saved.handlersInstalled = true;
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer report ends the program without a signal.
    __sanitizer_set_death_callback(&RestoreTerminalNow);
#endif
}

void RemoveCrashHandlers() {
    if (!saved.handlersInstalled) return;
    for (std::size_t i = 0; i < crashSignals.size(); ++i) ::sigaction(crashSignals[i], &saved.previous[i], nullptr);
    saved.handlersInstalled = false;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#endif
}
}  // namespace

void ArmTerminalRestore(int fd, const termios& original, std::string_view resetBytes, bool console) {
    saved.armed = 0;
    saved.fd = fd;
    saved.modes = original;
    saved.length = std::min(resetBytes.size(), saved.bytes.size());
    std::copy_n(resetBytes.begin(), saved.length, saved.bytes.begin());
    saved.console = console;
    InstallCrashHandlers();
    saved.armed = 1;
}

void DisarmTerminalRestore() {
    saved.armed = 0;
    RemoveCrashHandlers();
}

namespace {
void RestoreTerminalNow() {
    if (saved.armed == 0) return;
    saved.armed = 0;
    const int savedErrno = errno;
    // The terminal's descriptor does not block: one on hold has its output let go, and what it
    // had not taken (a half-drawn screen) discarded, so that the reset bytes get in.
    std::size_t written = 0;
    bool madeRoom = false;
    while (written < saved.length) {
        const ssize_t n = ::write(saved.fd, saved.bytes.data() + written, saved.length - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && !madeRoom) {
            ::tcflow(saved.fd, TCOON);
            ::tcflush(saved.fd, TCOFLUSH);
            madeRoom = true;
        } else {
            break;
        }
    }
    ::tcsetattr(saved.fd, TCSANOW, &saved.modes);
#ifdef KIOCSOUND
    if (saved.console) ::ioctl(saved.fd, KIOCSOUND, 0);
#endif
    errno = savedErrno;
}
}  // namespace
