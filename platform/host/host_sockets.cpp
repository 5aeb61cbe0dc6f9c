/*
 * Opens and inspects the sockets a line can run on. Listening and calling both resolve the host,
 * then try each address until one works, and hand the caller a descriptor it must close. These
 * sockets do not block, so accepting is repeated until a caller is there, and a started call is
 * followed up with CallResult. The remaining functions work on a descriptor from elsewhere as
 * well.
 */
#include "platform/host/host_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
constexpr int listenBacklog = 1;
const char* const loopbackHost = "127.0.0.1";

// Frees the resolved list on every way out of the functions that walk it, early returns included.
struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first != nullptr) freeaddrinfo(first);
    }
};

bool Resolve(const std::string& host, std::uint16_t port, bool passive, AddressList& list, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    const std::string service = std::to_string(port);
    const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list.first);
    if (rc != 0) {
        error = host + ": " + gai_strerror(rc);
        return false;
    }
    return true;
}

int NewSocket(const addrinfo& address) {
    return socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
}
}  // namespace

// Failures move on to the next address and error keeps the latest reason. Judge success by the
// descriptor: error may still hold an earlier address's reason when a later one worked.
int ListenForCaller(const std::string& host, std::uint16_t port, std::string& error) {
    AddressList list;
    if (!Resolve(host.empty() ? loopbackHost : host, port, true, list, error)) return -1;
    for (const addrinfo* a = list.first; a != nullptr; a = a->ai_next) {
        const int fd = NewSocket(*a);
        if (fd < 0) continue;
        const int on = 1;
        // Lets the port be bound again while connections from an earlier listener linger in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, listenBacklog) == 0) return fd;
        error = std::strerror(errno);
        close(fd);
    }
    if (error.empty()) error = "no address to listen on";
    return -1;
}

// An interrupted accept, or a caller who gave up while queued, is tried again at once. With nobody
// waiting it returns -1 and leaves error untouched, so an error that was empty before tells "not
// yet" from a real failure.
int AcceptCaller(int listenFd, std::string& error) {
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            SetNoDelay(fd);
            return fd;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) error = std::strerror(errno);
        return -1;
    }
}

int StartCall(const std::string& host, std::uint16_t port, std::string& error) {
    AddressList list;
    if (!Resolve(host, port, false, list, error)) return -1;
    for (const addrinfo* a = list.first; a != nullptr; a = a->ai_next) {
        const int fd = NewSocket(*a);
        if (fd < 0) continue;
        SetNoDelay(fd);
        // EINPROGRESS is the usual answer on a socket that does not block. The call is returned as
        // started, and later addresses are tried only when connect fails at once.
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) return fd;
        error = std::strerror(errno);
        close(fd);
    }
    if (error.empty()) error = "no address to call";
    return -1;
}

// Returns 0 when connected, EINPROGRESS while undecided, else the errno of the failure. SO_ERROR
// is 0 both before and after a good connect, so getpeername tells the two apart. Reading SO_ERROR
// clears it, so a failure is reported once.
int CallResult(int fd) {
    int failure = 0;
    socklen_t size = sizeof failure;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return errno;
    if (failure != 0) return failure;
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0) return 0;
    return errno == ENOTCONN ? EINPROGRESS : errno;
}

std::uint16_t BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

std::string BoundAddress(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    char host[INET6_ADDRSTRLEN] = {};
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "?";
    const std::string port = std::to_string(BoundPort(fd));
    if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, host, sizeof host);
        // Brackets keep the address's own colons apart from the port, as in [::1]:2323.
        return "[" + std::string(host) + "]:" + port;
    }
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, host, sizeof host);
    return std::string(host) + ":" + port;
}

bool IsSocket(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Returns the earlier setting, 0 or 1, for RestoreNoDelay, or -1 when there is none to put back.
int SetNoDelay(int fd) {
    int previous = 0;
    socklen_t size = sizeof previous;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &previous, &size) != 0) return -1;  // not TCP
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return previous != 0 ? 1 : 0;
}

void RestoreNoDelay(int fd, int previous) {
    if (previous >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &previous, sizeof previous);
}

std::optional<sockaddr_un> UnixSocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing NUL: with a 108-byte sun_path, 107 characters fit and
    // 108 are refused, not cut short.
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}
