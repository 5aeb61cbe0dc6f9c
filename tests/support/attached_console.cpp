/*
 * Connects to a door's Unix socket, sends the hello and waits for the welcome, then leaves the
 * reading to a thread that only counts. Both stages push what they receive through pending_ and
 * TakeFrames. pending_ has no lock: it belongs to Attach until the thread starts and to the thread
 * from then on, while the counters and the stop flag are atomic because other threads use them.
 */
#include "support/attached_console.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {
// Four length bytes and the type. The length counts the payload alone, so the hello below says 2
// for its version and watch bytes.
constexpr std::size_t headerBytes = 5;
constexpr char helloType = 1, welcomeType = 16;
constexpr char protocolVersion = 1, watch = 1;
// Also the longest the destructor waits for an idle reader to notice stop_.
constexpr int pollSliceMs = 50;

using Clock = std::chrono::steady_clock;

int Connect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path of exactly this size is refused too, as its terminating NUL would not fit.
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Takes the complete frames off the front of pending; answers their types in order.
std::string TakeFrames(std::string& pending) {
    std::string types;
    while (pending.size() >= headerBytes) {
        std::size_t size = 0;
        // The cast stops a byte of 0x80 or more from being sign-extended into the length. Bytes 0,
        // 0, 1, 2 give 258.
        for (std::size_t i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(pending[i]);
        if (pending.size() < headerBytes + size) break;
        types.push_back(pending[4]);
        pending.erase(0, headerBytes + size);
    }
    return types;
}
}  // namespace

AttachedConsole::~AttachedConsole() {
    // The thread must be joined before the descriptor is closed, or it could poll a number already
    // reused.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
}

bool AttachedConsole::Attach(const std::string& socketPath, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while ((fd_ = Connect(socketPath)) < 0 && Clock::now() < deadline) ::poll(nullptr, 0, pollSliceMs);
    if (fd_ < 0) return false;
    const char hello[] = {0, 0, 0, 2, helloType, protocolVersion, watch};
    if (::send(fd_, hello, sizeof hello, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof hello)) return false;
    while (Clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, pollSliceMs) != 1) continue;
        char buffer[16 * 1024];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        bytes_ += static_cast<std::size_t>(n);
        pending_.append(buffer, static_cast<std::size_t>(n));
        const std::string types = TakeFrames(pending_);
        if (types.empty()) continue;
        if (types[0] != welcomeType) return false;
        // Frames that arrived in the same read as the welcome count as well. This is set before
        // the thread starts adding to it.
        frames_ = types.size() - 1;
        reader_ = std::thread([this] { ReadUntilStopped(); });
        return true;
    }
    return false;
}

void AttachedConsole::ReadUntilStopped() {
    char buffer[64 * 1024];
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, pollSliceMs) != 1) continue;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        bytes_ += static_cast<std::size_t>(n);
        pending_.append(buffer, static_cast<std::size_t>(n));
        frames_ += TakeFrames(pending_).size();
    }
}
