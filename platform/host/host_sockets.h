#pragma once
// TCP on the host for the caller's line: a listening socket for one caller, or a call out.
// Every socket is non-blocking and closed on exec.
#include <sys/un.h>

#include <cstdint>
#include <optional>
#include <string>

// Listens on HOST:PORT (loopback when host is empty; port 0 takes any free port). -1 on failure.
int ListenForCaller(const std::string& host, std::uint16_t port, std::string& error);
// The caller's socket once one has arrived, else -1 (error stays empty while none has come).
int AcceptCaller(int listenFd, std::string& error);
// Starts a call to HOST:PORT. -1 on failure; otherwise the socket, maybe still connecting.
int StartCall(const std::string& host, std::uint16_t port, std::string& error);
// For a call in progress: 0 connected, EINPROGRESS still waiting, else the errno of the failure.
int CallResult(int fd);
// The local port a socket is bound to.
std::uint16_t BoundPort(int fd);
// The local address and port, as "127.0.0.1:2323" or "[::1]:2323".
std::string BoundAddress(int fd);
bool IsSocket(int fd);
// TCP_NODELAY on a TCP socket, so that a screen's last bytes leave at once instead of waiting
// for the caller's delayed acknowledgement. Answers the setting found before (0 or 1), or -1
// when fd is no TCP socket; RestoreNoDelay puts that back.
int SetNoDelay(int fd);
void RestoreNoDelay(int fd, int previous);

// The address of a Unix socket at path; none when the path does not fit in one.
std::optional<sockaddr_un> UnixSocketAddress(const std::string& path);
