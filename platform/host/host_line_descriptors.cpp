// Preparing the descriptors a host line uses, and putting them back as they were when it closes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/host_line_state.h"
#include "platform/host/host_sockets.h"

namespace {
// A descriptor the BBS handed over: non-blocking for as long as we hold it, raw if it is a tty.
bool PrepareHanded(Descriptor& d, int fd, bool makeRaw, std::string& problem) {
    d.fd = fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        problem = "descriptor " + std::to_string(fd) + " is not open";
        return false;
    }
    d.socket = IsSocket(fd);
    if (d.socket) {
        d.savedNoDelay = SetNoDelay(fd);
        return true;
    }
    d.savedFlags = flags;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (makeRaw && isatty(fd)) MakeTtyRaw(fd, false, d.savedTty);
    return true;
}

bool SameFile(int a, int b) {
    struct stat sa {}, sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool OpenDevice(Line& l, std::string& problem) {
    const int fd = open(l.setting.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = l.setting.path + ": " + std::strerror(errno);
        return false;
    }
    if (!isatty(fd) || !MakeTtyRaw(fd, true, l.in.savedTty)) {
        problem = l.setting.path + ": not a serial device";
        close(fd);
        return false;
    }
    l.in.fd = l.out.fd = fd;
    l.ownsDescriptors = true;
    l.modemLines = TtyCarrier(fd) >= 0;
    l.dcdOn = !l.modemLines || TtyCarrier(fd) == 1;
    return true;
}

void RestoreDescriptor(Descriptor& d) {
    if (d.fd < 0) return;
    RestoreTty(d.fd, d.savedTty);
    if (d.savedFlags >= 0) fcntl(d.fd, F_SETFL, d.savedFlags);
    RestoreNoDelay(d.fd, d.savedNoDelay);
    d = Descriptor{};
}
}  // namespace

bool StartLine(Line& l, std::string& problem) {
    switch (l.setting.kind) {
        case HostLineKind::Stdio: {
            const bool oneTty = SameFile(STDIN_FILENO, STDOUT_FILENO);
            if (!PrepareHanded(l.in, STDIN_FILENO, true, problem)) return false;
            if (!PrepareHanded(l.out, STDOUT_FILENO, !oneTty, problem)) return false;
            MarkUp(l);
            return true;
        }
        case HostLineKind::Fd:
            if (!PrepareHanded(l.in, l.setting.fd, true, problem)) return false;
            // The descriptor stays the BBS's: it is restored, never closed.
            l.out = l.in;
            l.out.savedFlags = -1;  // restored once, through in
            l.out.savedNoDelay = -1;
            l.out.savedTty = {};
            // A serial line the board hands over: DCD is the carrier (a pseudo-terminal has none).
            l.modemLines = isatty(l.in.fd) && TtyCarrier(l.in.fd) >= 0;
            l.dcdOn = !l.modemLines || TtyCarrier(l.in.fd) == 1;
            MarkUp(l);
            return true;
        case HostLineKind::Listen:
            l.pendingFd = ListenForCaller(l.setting.host, l.setting.port, problem);
            l.state = l.pendingFd >= 0 ? LineState::Listening : LineState::Closed;
            return l.pendingFd >= 0;
        case HostLineKind::Connect:
            l.pendingFd = StartCall(l.setting.host, l.setting.port, problem);
            l.state = l.pendingFd >= 0 ? LineState::Calling : LineState::Closed;
            return l.pendingFd >= 0;
        case HostLineKind::Tty:
            if (!OpenDevice(l, problem)) return false;
            MarkUp(l);
            return true;
        case HostLineKind::Unset: break;
    }
    return false;
}

void ReleaseLine(Line& l) {
    if (l.pendingFd >= 0) close(l.pendingFd);
    const int in = l.in.fd;
    const int out = l.out.fd;
    // Out first: when both share one open file, in saved the flags as they were before either.
    RestoreDescriptor(l.out);
    RestoreDescriptor(l.in);
    if (l.ownsDescriptors) {
        if (in >= 0) close(in);
        if (out >= 0 && out != in) close(out);
    }
    Line fresh;
    fresh.problem = std::move(l.problem);
    fresh.output.changes = l.output.changes + 1;  // a device's last look at the line is out of date
    l.telnet.reset();
    l = std::move(fresh);
}

bool CheckInheritedLine(int handle, std::string& problem) {
    const std::string name = "handle " + std::to_string(handle);
    const int descriptorFlags = handle >= 0 ? fcntl(handle, F_GETFD) : -1;
    if (descriptorFlags < 0) {
        problem = name + " is not open";
        return false;
    }
    // Everything the program opens itself is closed on exec; what it inherited cannot be.
    if ((descriptorFlags & FD_CLOEXEC) != 0) {
        problem = name + " is the door's own";
        return false;
    }
    struct stat info {};
    if (fstat(handle, &info) != 0 || !(S_ISSOCK(info.st_mode) || isatty(handle))) {
        problem = name + " is not a socket or a tty";
        return false;
    }
    return true;
}
