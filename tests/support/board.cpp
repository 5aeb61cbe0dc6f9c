/*
 * Builds a door's directory on disk from BoardFiles and supplies the line between door and caller.
 * CallerEnd gathers what the door sends in received, and its waits all go through ReadUntil, which
 * tests a condition on that buffer between short polls. SendAll carries the other direction and
 * works for sockets, pipes and terminals alike.
 */
#include "support/board.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

const char* DoorBinary() { return TOLVANE_BINARY; }

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string SourceFile(const std::string& relative) { return FileBytes(std::string(TOLVANE_SOURCE_DIR) + "/" + relative); }

std::string DoorSysFile(const DoorSysCaller& caller) {
    const std::string lines[20] = {"COM1:", caller.baud, "8", caller.node, "38400", "Y", "Y", "Y", "Y", caller.name,
                                   caller.city, "",          "",  "",  "100",   "1", "",  "",  "60", caller.graphics};
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    return file;
}

Board::Board(const BoardFiles& files) {
    Write("tolvane.ctl", files.controlFile);
    if (files.dropFile) Write("DOOR.SYS", DoorSysFile(files.caller));
    if (files.screens)
        for (const char* screen : demoScreens) Write(screen, SourceFile(std::string("demo/") + screen));
    // Written after the demo screens so that it replaces the shipped menu.
    if (!files.menu.empty()) Write("tolvane.rip", files.menu);
}

// One thread can play both ends because the listen backlog completes the connection before accept
// is called. When connect fails, callerEnd still holds an open socket, which the caller of this
// function has to close.
bool LoopbackConnection(int& doorEnd, int& callerEnd) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is left at 0 for the system to choose, and getsockname puts the chosen one into
    // address for the connect below.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listener);
        return false;
    }
    callerEnd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = ::connect(callerEnd, reinterpret_cast<sockaddr*>(&address), size) == 0;
    doorEnd = connected ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    const int on = 1;
    ::setsockopt(callerEnd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // a terminal sends each key at once
    return doorEnd >= 0;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // A pipe or a terminal refuses send with ENOTSOCK, and plain write takes over.
        const ssize_t written = n < 0 && errno == ENOTSOCK ? ::write(fd, bytes.data(), bytes.size()) : n;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void CallerEnd::HangUp() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool CallerEnd::ReadUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool lastReads = false;  // alongside has stopped the wait: what is on the line already is still read
    // The condition is tested before the time, so text already received satisfies a wait whose
    // timeout is zero.
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || ended) return false;
        pollfd line{fd, POLLIN, 0};
        // With alongside set, a poll lasts at most 5 ms so that it keeps being called. Once it has
        // said stop, polls do not wait at all.
        const int slice = lastReads ? 0 : alongside ? std::min<int>(static_cast<int>(left), 5) : static_cast<int>(left);
        if (::poll(&line, 1, slice) == 1) {
            char buffer[65536];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
            // An error other than EAGAIN or EINTR ends the line too, as when a terminal's other
            // side is gone and read gives EIO.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) ended = true;
        } else if (lastReads) {
            return false;
        }
        if (!lastReads && alongside && !alongside()) lastReads = true;
    }
    return true;
}
