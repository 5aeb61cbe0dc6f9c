/*
 * Gives a test both ends of a caller's line, over a socket pair or loopback TCP. The door's end is
 * announced through a COM setting in the environment, while the test reads and writes the caller's
 * end itself. Descriptors handed to Keep belong to the fixture until tear-down; those from the
 * loopback helpers stay with the test unless it passes them on.
 */
#include "support/line_test.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/host_line.h"
#include "platform/host/host_line_setting.h"
#include "platform/pc/com_lines.h"

void LineTest::TearDown() {
    // The settings go first, so that the base class resets the modules without them; the
    // descriptors they name are closed only after that reset.
    for (int port = 1; port <= comPortCount; ++port) unsetenv(ComSettingName(port).c_str());
    DoorTest::TearDown();
    for (int fd : descriptors_) close(fd);
    descriptors_.clear();
}

void LineTest::SetLine(int comPort, const std::string& value) {
    setenv(ComSettingName(comPort).c_str(), value.c_str(), 1);
}

int LineTest::Keep(int fd) {
    // A negative descriptor passes through unrecorded, so a call that may fail can be wrapped
    // directly.
    if (fd >= 0) descriptors_.push_back(fd);
    return fd;
}

int LineTest::CallerPair(int comPort, const std::string& suffix) {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    doorEnd_ = Keep(ends[0]);
    Keep(ends[1]);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    // With descriptor 7 and the suffix ",telnet" the setting reads "fd:7,telnet".
    SetLine(comPort, "fd:" + std::to_string(ends[0]) + suffix);
    return ends[1];
}

std::string ReadWaiting(int fd) {
    std::string bytes;
    char buffer[4096];
    // The bound keeps a peer that never stops sending from holding the test. An empty socket, a
    // closed one and an error all end the loop, with the bytes so far as the answer.
    for (int round = 0; round < 100'000; ++round) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    // EAGAIN and EINTR use up a round and try again at once; other errors end the loop.
    for (int round = 0; round < 10'000 && sent < bytes.size(); ++round) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // send works on sockets only, where MSG_NOSIGNAL turns a SIGPIPE into an error; a
        // descriptor such as a pty's goes through write instead.
        if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    }
}

int ListenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still 0 here, so the kernel picks a free one and getsockname reports which.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int CallLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The kernel completes the handshake from the listen queue, so a single thread can call first
    // and accept afterwards.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The kernel treats the size as a request: Linux doubles it and enforces a minimum.
void SetSendBuffer(int fd, int bytes) { setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes); }
