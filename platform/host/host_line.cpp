#include "platform/host/host_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/byte_ring.h"
#include "platform/dos/clock.h"
#include "platform/host/host_line_setting.h"
#include "platform/host/host_sockets.h"
#include "platform/host/host_tty.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/machine.h"
#include "platform/host/telnet_session.h"

namespace {
constexpr std::size_t chunkSize = 4096;    // bytes moved per read or per encoded write
constexpr int readRoundsPerPump = 16;      // a flood cannot hold one pump for long
// A caller's reads stop while this much waits for the descriptor: what the door must send in
// answer (telnet) then cannot outgrow what the caller takes. One read answers at most its own size.
constexpr std::size_t wireBacklogLimit = 2 * chunkSize;
constexpr std::uint64_t usPerMs = 1000;

enum class LineState : std::uint8_t {
    Closed,
    Listening,  // pendingFd listens for the caller
    Calling,    // pendingFd is connecting
    Up,
    Lost,  // carrier lost; bytes received before still readable
};

// How a descriptor of the line is used, and what to put back when the line closes.
struct Descriptor {
    int fd = -1;
    bool socket = false;  // recv/send with MSG_DONTWAIT: the shared file status flags stay as they are
    int savedFlags = -1;  // file status flags to restore on a descriptor we were handed
    SavedTty savedTty;
};

struct Line {
    HostLineSetting setting;
    LineState state = LineState::Closed;
    Descriptor in, out;  // the same descriptor for sockets, ttys and fd:N
    bool ownsDescriptors = false;
    int pendingFd = -1;
    std::uint64_t waitStartUs = 0;
    bool modemLines = false;  // a serial device: DCD is the carrier
    bool dcdOn = true;
    ByteRing receive;
    ByteRing transmit;
    std::vector<std::uint8_t> wire;  // bytes on their way to the descriptor
    std::size_t wireSent = 0;
    std::vector<std::uint8_t> decoded;
    std::unique_ptr<TelnetSession> telnet;
    std::uint64_t lastProgressUs = 0;
    std::uint64_t blockedSinceUs = 0;  // the descriptor took no more of what waits; 0: not blocked
    std::string problem;
};

std::array<Line, hostLineCount> lines;

bool ValidPort(int comPort) { return comPort >= 1 && comPort <= hostLineCount; }
Line* LineFor(int comPort) { return ValidPort(comPort) ? &lines[static_cast<std::size_t>(comPort - 1)] : nullptr; }
bool InPlay(const Line& l) { return l.state != LineState::Closed; }

std::string PortName(int comPort) { return "COM" + std::to_string(comPort); }

void LoseCarrier(Line& l) {
    l.state = LineState::Lost;
    l.transmit.Clear();  // nothing queued can reach a caller who has gone
    l.wire.clear();
    l.wireSent = 0;
}

ssize_t ReadSome(const Descriptor& d, std::uint8_t* buffer, std::size_t size) {
    return d.socket ? recv(d.fd, buffer, size, MSG_DONTWAIT) : read(d.fd, buffer, size);
}

ssize_t WriteSome(const Descriptor& d, const std::uint8_t* bytes, std::size_t size) {
    return d.socket ? send(d.fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(d.fd, bytes, size);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Moves queued bytes to the descriptor until it takes no more.
void Transmit(Line& l) {
    while (l.state == LineState::Up) {
        if (l.wireSent == l.wire.size()) {
            l.wire.clear();
            l.wireSent = 0;
            if (l.transmit.Empty()) {
                l.blockedSinceUs = 0;
                return;
            }
            const std::uint8_t* bytes = nullptr;
            const std::size_t n = std::min(l.transmit.Contiguous(bytes), chunkSize);
            if (l.telnet)
                l.telnet->Send(bytes, n);
            else
                l.wire.insert(l.wire.end(), bytes, bytes + n);
            l.transmit.Drop(n);
        }
        const ssize_t written = WriteSome(l.out, l.wire.data() + l.wireSent, l.wire.size() - l.wireSent);
        if (written > 0) {
            l.wireSent += static_cast<std::size_t>(written);
            l.lastProgressUs = MonotonicUs();
            l.blockedSinceUs = 0;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && WouldBlock()) {
            if (l.blockedSinceUs == 0) l.blockedSinceUs = MonotonicUs();
            return;
        } else {
            LoseCarrier(l);  // EPIPE, ECONNRESET, EIO: the other side is gone
        }
    }
}

// Back-pressure: the caller is read only while there is room for what it sends and for what the
// door must answer.
bool TakesInput(const Line& l) {
    return l.state == LineState::Up && l.receive.Room() > 0 && l.wire.size() < wireBacklogLimit;
}

void Receive(Line& l) {
    std::array<std::uint8_t, chunkSize> buffer;
    for (int round = 0; round < readRoundsPerPump && TakesInput(l); ++round) {
        const std::size_t want = std::min(l.receive.Room(), buffer.size());
        const ssize_t got = ReadSome(l.in, buffer.data(), want);
        if (got > 0) {
            const auto n = static_cast<std::size_t>(got);
            if (l.telnet) {
                l.decoded.clear();
                l.telnet->Receive(buffer.data(), n, l.decoded);
                l.receive.PushSome(l.decoded.data(), l.decoded.size());
                if (l.telnet->Failed()) LoseCarrier(l);
            } else {
                l.receive.PushSome(buffer.data(), n);
            }
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && WouldBlock()) {
            return;
        } else {
            LoseCarrier(l);  // end of input, a reset, a hung-up tty
        }
    }
}

void CheckModemLines(Line& l) {
    if (!l.modemLines || l.state != LineState::Up) return;
    const int dcd = TtyCarrier(l.in.fd);
    if (dcd < 0) return;
    const bool wasOn = l.dcdOn;
    l.dcdOn = dcd == 1;
    if (wasOn && !l.dcdOn) LoseCarrier(l);
}

// A peer that has taken nothing of what waits for the stall limit is gone, whether or not the
// program waits for room: the UART driver, for one, only polls CTS.
void CheckStall(Line& l) {
    if (l.state == LineState::Up && l.blockedSinceUs != 0 &&
        MonotonicUs() - l.blockedSinceUs >= hostLineStallMs * usPerMs)
        LoseCarrier(l);
}

void MarkUp(Line& l) {
    l.state = LineState::Up;
    l.lastProgressUs = MonotonicUs();
    if (l.setting.telnet) {
        l.telnet = std::make_unique<TelnetSession>(l.wire);
        l.telnet->Start();
    }
}

void BecomeUp(Line& l, int fd) {
    l.in.fd = l.out.fd = fd;
    l.in.socket = l.out.socket = IsSocket(fd);
    l.ownsDescriptors = true;
    MarkUp(l);
}

void Service(Line& l) {
    switch (l.state) {
        case LineState::Listening: {
            const int fd = AcceptCaller(l.pendingFd, l.problem);
            if (fd >= 0) {
                close(l.pendingFd);  // one caller only
                l.pendingFd = -1;
                BecomeUp(l, fd);
            }
            break;
        }
        case LineState::Calling: {
            const int result = CallResult(l.pendingFd);
            if (result == 0) {
                const int fd = l.pendingFd;
                l.pendingFd = -1;
                BecomeUp(l, fd);
            } else if (result != EINPROGRESS) {
                l.problem = std::strerror(result);
                close(l.pendingFd);
                l.pendingFd = -1;
                l.state = LineState::Closed;
            }
            break;
        }
        default: break;
    }
    if (l.state != LineState::Up) return;
    Transmit(l);
    Receive(l);
    CheckModemLines(l);
    Transmit(l);  // telnet answers to what just came in
    CheckStall(l);
}

void PumpLines(bool) {
    if (MachineHostQuiet()) return;
    for (Line& l : lines) Service(l);
}

void AddPoll(std::vector<pollfd>& fds, int fd, short events) {
    for (pollfd& p : fds)
        if (p.fd == fd) {
            p.events = static_cast<short>(p.events | events);
            return;
        }
    fds.push_back({fd, events, 0});
}

void CollectLines(std::vector<pollfd>& fds) {
    for (const Line& l : lines) {
        if (l.state == LineState::Listening) AddPoll(fds, l.pendingFd, POLLIN);
        if (l.state == LineState::Calling) AddPoll(fds, l.pendingFd, POLLOUT);
        if (l.state != LineState::Up) continue;
        if (TakesInput(l)) AddPoll(fds, l.in.fd, POLLIN);
        if (l.wireSent < l.wire.size() || !l.transmit.Empty()) AddPoll(fds, l.out.fd, POLLOUT);
    }
}

// A descriptor the BBS handed over: non-blocking for as long as we hold it, raw if it is a tty.
bool PrepareHanded(Descriptor& d, int fd, bool makeRaw, std::string& problem) {
    d.fd = fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        problem = "descriptor " + std::to_string(fd) + " is not open";
        return false;
    }
    d.socket = IsSocket(fd);
    if (d.socket) return true;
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
            l.out.savedTty = {};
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

void RestoreDescriptor(Descriptor& d) {
    if (d.fd < 0) return;
    RestoreTty(d.fd, d.savedTty);
    if (d.savedFlags >= 0) fcntl(d.fd, F_SETFL, d.savedFlags);
    d = Descriptor{};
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
    l.telnet.reset();
    l = std::move(fresh);
}

bool AnyLineInPlay() {
    return std::any_of(lines.begin(), lines.end(), [](const Line& l) { return InPlay(l); });
}

std::uint64_t StalledSinceUs(const Line& l, std::uint64_t waitStartUs) { return std::max(waitStartUs, l.lastProgressUs); }

// Waits at the idle point while the condition holds and the line moves bytes; a line that takes
// nothing for the stall limit has lost its caller.
template <typename Condition>
bool WaitWhile(Line& l, Condition condition) {
    const std::uint64_t startUs = MonotonicUs();
    Service(l);
    while (l.state == LineState::Up && condition(l)) {
        if (MonotonicUs() - StalledSinceUs(l, startUs) >= hostLineStallMs * usPerMs) {
            LoseCarrier(l);
            break;
        }
        MachineIdle();
        Service(l);  // the idle point's pump may be a nested one that does not run
    }
    return l.state == LineState::Up;
}
}  // namespace

bool HostLineConfigured(int comPort) { return ValidPort(comPort) && !HostLineVariableValue(comPort).empty(); }

bool HostLineBegin(int comPort) {
    Line* l = LineFor(comPort);
    if (l == nullptr) return false;
    if (l->state == LineState::Lost) {
        l->problem = PortName(comPort) + ": the caller has gone";
        return false;
    }
    if (InPlay(*l)) return true;
    const std::string variable = HostLineVariableName(comPort);
    const std::string value = HostLineVariableValue(comPort);
    std::string error;
    if (!ParseHostLineSetting(value, l->setting, error)) {
        l->problem = variable + "=" + value + ": " + error;
        return false;
    }
    if (l->setting.kind == HostLineKind::Unset) {
        l->problem = PortName(comPort) + " has no line: set " + variable;
        return false;
    }
    l->receive.Allocate(hostLineQueueSize);
    l->transmit.Allocate(hostLineQueueSize);
    l->waitStartUs = MonotonicUs();
    l->problem.clear();
    if (!StartLine(*l, error)) {
        ReleaseLine(*l);
        l->problem = PortName(comPort) + " (" + value + "): " + error;
        return false;
    }
    AddHostPoller({&CollectLines, &PumpLines});
    return true;
}

bool HostLineOpen(int comPort) {
    if (!HostLineBegin(comPort)) return false;
    Line& l = *LineFor(comPort);
    while (l.state == LineState::Listening || l.state == LineState::Calling) {
        const bool listening = l.state == LineState::Listening;
        if (MonotonicUs() - l.waitStartUs >= (listening ? hostLineListenMs : hostLineCallMs) * usPerMs) {
            l.problem = listening ? "no caller came" : "the call was not answered";
            l.state = LineState::Closed;
            break;
        }
        MachineIdle();
        Service(l);
    }
    if (l.state != LineState::Closed) return l.state == LineState::Up;
    const std::string why = l.problem;
    ReleaseLine(l);
    l.problem = PortName(comPort) + " (" + HostLineVariableValue(comPort) + "): " + why;
    if (!AnyLineInPlay()) RemoveHostPoller(&PumpLines);
    return false;
}

std::string HostLineProblem(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr ? l->problem : PortName(comPort) + " is not a port of this machine";
}

std::uint16_t HostLineListeningPort(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr && l->state == LineState::Listening ? BoundPort(l->pendingFd) : 0;
}

void HostLineClose(int comPort) {
    Line* l = LineFor(comPort);
    if (l == nullptr || !InPlay(*l)) return;
    Transmit(*l);  // what the host takes at once still goes out; nothing waits here
    ReleaseLine(*l);
    l->problem.clear();
    if (!AnyLineInPlay()) RemoveHostPoller(&PumpLines);
}

void CloseAllHostLines() {
    for (int port = 1; port <= hostLineCount; ++port) HostLineClose(port);
    for (Line& l : lines) l.problem.clear();
}

bool HostLineCarrier(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr && l->state == LineState::Up && l->dcdOn;
}

bool HostLineIsOpen(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr && (l->state == LineState::Up || l->state == LineState::Lost);
}

std::size_t HostLineReceived(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr ? l->receive.Size() : 0;
}

bool HostLineReadByte(int comPort, std::uint8_t& byte) {
    Line* l = LineFor(comPort);
    if (l == nullptr || l->receive.Empty()) return false;
    byte = l->receive.Pop();
    return true;
}

void HostLinePurgeInput(int comPort) {
    if (Line* l = LineFor(comPort)) l->receive.Clear();
}

std::size_t HostLineRoom(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr && l->state == LineState::Up ? l->transmit.Room() : 0;
}

bool HostLineOutputEmpty(int comPort) {
    const Line* l = LineFor(comPort);
    return l == nullptr || (l->transmit.Empty() && l->wireSent == l->wire.size());
}

bool HostLineWriteByte(int comPort, std::uint8_t byte) {
    Line* l = LineFor(comPort);
    return l != nullptr && l->state == LineState::Up && l->transmit.Push(byte);
}

void HostLinePurgeOutput(int comPort) {
    // Bytes already encoded for the wire stay: a telnet answer or half of a doubled 0xFF must
    // not be cut.
    if (Line* l = LineFor(comPort)) l->transmit.Clear();
}

bool HostLineWaitForRoom(int comPort) {
    Line* l = LineFor(comPort);
    return l != nullptr && WaitWhile(*l, [](const Line& line) { return line.transmit.Room() == 0; });
}

bool HostLineFlush(int comPort) {
    Line* l = LineFor(comPort);
    return l != nullptr &&
           WaitWhile(*l, [](const Line& line) { return !line.transmit.Empty() || line.wireSent < line.wire.size(); });
}

void HostLineSetSpeed(int comPort, long bitsPerSecond) {
    const Line* l = LineFor(comPort);
    if (l != nullptr && l->state == LineState::Up && l->setting.kind == HostLineKind::Tty)
        SetTtySpeed(l->out.fd, bitsPerSecond);
}

void PlugHostLines() {
    ConnectComLines({&HostLineOpen, &HostLineProblem, &HostLineClose, &HostLineCarrier, &HostLineReceived,
                     &HostLineReadByte, &HostLineRoom, &HostLineOutputEmpty, &HostLineWriteByte,
                     &HostLinePurgeOutput, &HostLineWaitForRoom, &HostLineFlush, &HostLineSetSpeed});
}
