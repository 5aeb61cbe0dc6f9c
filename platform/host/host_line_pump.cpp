// The pump of the host lines: moves queued bytes to the descriptors and what has arrived into the
// receive queues, finishes pending listens and calls, and takes a line that stalls as gone.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/dos/clock.h"
#include "platform/dos/trace.h"
#include "platform/host/host_line_state.h"
#include "platform/host/session_record.h"
#include "platform/host/host_pollers.h"
#include "platform/host/host_sockets.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::size_t chunkSize = 4096;  // bytes moved per read
// Bytes a telnet line encodes for a write: each write costs the kernel about as much as copying a
// few KiB, so a screen goes out in 16 KiB pieces. What is encoded cannot be purged any more, but
// the socket's own send buffer, beyond any purge, holds as much (16 KiB at the start of a TCP
// connection on Linux) and grows to far more.
constexpr std::size_t encodeChunkSize = 16 * 1024;
constexpr int readRoundsPerPump = 16;  // a flood cannot hold one pump for long
// A caller's reads stop while more than one chunk at its largest (every byte a doubled 0xFF)
// waits for the descriptor: what the door must send in answer then cannot outgrow what the
// caller takes. One read answers at most its own size.
constexpr std::size_t wireBacklogLimit = 2 * encodeChunkSize;
constexpr std::uint64_t usPerMs = 1000;

ssize_t ReadSome(const Descriptor& d, std::uint8_t* buffer, std::size_t size) {
    return d.socket ? recv(d.fd, buffer, size, MSG_DONTWAIT) : read(d.fd, buffer, size);
}

ssize_t WriteSome(const Descriptor& d, const std::uint8_t* bytes, std::size_t size) {
    return d.socket ? send(d.fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(d.fd, bytes, size);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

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
            l.movedIn += n;
            if (l.telnet) {
                l.decoded.clear();
                l.telnet->Receive(buffer.data(), n, l.decoded);
                l.receive.PushSome(l.decoded.data(), l.decoded.size());
                if (l.telnet->Failed()) LoseCarrier(l, "the telnet session failed");
            } else {
                l.receive.PushSome(buffer.data(), n);
            }
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && WouldBlock()) {
            return;
        } else {
            LoseCarrier(l, got == 0 ? "end of input" : std::strerror(errno));  // a reset, a hung-up tty
        }
    }
}

// A hang-up (end of stream, a reset, a tty hung up) drops the carrier at once, as a modem's DCD
// does, however much the caller typed ahead: a line that takes no input for now would meet the
// end of the stream only after the door has taken the rest at its key pace.
void CheckHangUp(Line& l) {
    if (l.state != LineState::Up || TakesInput(l)) return;  // a read meets the end itself
    pollfd p{l.in.fd, POLLRDHUP, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0)
        LoseCarrier(l, "hung up with input still queued");
}

void CheckModemLines(Line& l) {
    if (!l.modemLines || l.state != LineState::Up) return;
    const int dcd = TtyCarrier(l.in.fd);
    if (dcd < 0) return;
    const bool wasOn = l.dcdOn;
    l.dcdOn = dcd == 1;
    if (wasOn && !l.dcdOn) LoseCarrier(l, "DCD dropped");
}

// The one stall detector: a peer that has taken nothing of what waits for the stall limit is
// gone, whether the machine waits for room (its wait pumps the lines each round) or not (the
// UART driver, for one, only polls CTS).
void CheckStall(Line& l) {
    if (l.state == LineState::Up && l.blockedSinceUs != 0 &&
        MonotonicUs() - l.blockedSinceUs >= hostLineStallMs * usPerMs)
        LoseCarrier(l, "the peer took nothing for the stall limit");
}

void TraceStallEnd(const Line& l) {
    Trace(TraceKind::Line, "COM%d moves again after %llu ms", PortOf(l),
          static_cast<unsigned long long>((MonotonicUs() - l.blockedSinceUs) / usPerMs));
}

void BecomeUp(Line& l, int fd) {
    l.in.fd = l.out.fd = fd;
    l.in.socket = l.out.socket = IsSocket(fd);
    l.ownsDescriptors = true;
    MarkUp(l);
}

void FinishPending(Line& l) {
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
}

void PumpLines(bool) {
    if (MachineHostQuiet()) return;
    ForEachLine(&Service);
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
    ForEachLine([&](const Line& l) {
        if (l.state == LineState::Listening) AddPoll(fds, l.pendingFd, POLLIN);
        if (l.state == LineState::Calling) AddPoll(fds, l.pendingFd, POLLOUT);
        if (l.state != LineState::Up) return;
        AddPoll(fds, l.in.fd, TakesInput(l) ? POLLIN : POLLRDHUP);  // a hang-up wakes the door either way
        if (l.wireSent < l.wire.size() || !l.output.queue.Empty()) AddPoll(fds, l.out.fd, POLLOUT);
    });
}
}  // namespace

void LoseCarrier(Line& l, const char* why) {
    ++l.output.changes;
    if (Tracing(TraceKind::Line)) {
        TraceMoved(l);  // what came before the loss
        Trace(TraceKind::Line, "COM%d carrier lost: %s", PortOf(l), why);
    }
    l.state = LineState::Lost;
    l.output.Close();
    l.output.queue.Clear();  // nothing queued can reach a caller who has gone
    l.wire.clear();
    l.wireSent = 0;
}

void MarkUp(Line& l) {
    ++l.output.changes;
    l.state = LineState::Up;
    l.output.Open();
    if (Tracing(TraceKind::Line)) Trace(TraceKind::Line, "COM%d up", PortOf(l));
    if (l.setting.telnet) {
        l.telnet = std::make_unique<TelnetSession>(l.wire);
        // A board that hands over its caller's connection has negotiated with the caller already.
        if (l.setting.kind != HostLineKind::Fd) l.telnet->Start();
    }
}

// One write: the bytes the descriptor took, 0 when it takes none now (a stall begins) or the
// carrier is lost.
std::size_t WriteToLine(Line& l, const std::uint8_t* bytes, std::size_t size) {
    for (;;) {
        const ssize_t written = WriteSome(l.out, bytes, size);
        if (written > 0) {
            l.movedOut += static_cast<std::size_t>(written);
            if (l.blockedSinceUs != 0 && Tracing(TraceKind::Line)) TraceStallEnd(l);
            l.blockedSinceUs = 0;
            return static_cast<std::size_t>(written);
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && WouldBlock()) {
            if (l.blockedSinceUs == 0) {
                l.blockedSinceUs = MonotonicUs();
                if (Tracing(TraceKind::Line))
                    Trace(TraceKind::Line, "COM%d stalls: the peer takes nothing, %zu bytes wait", PortOf(l),
                          l.wire.size() - l.wireSent + l.output.queue.Size());
            }
        } else {
            LoseCarrier(l, written < 0 ? std::strerror(errno) : "the peer takes no bytes");  // EPIPE, ECONNRESET, EIO
        }
        return 0;
    }
}

// Moves queued bytes to the descriptor until it takes no more. A raw line writes straight from the
// queue, as much as lies in one piece (a pump's worth of a screen in one system call): what the
// descriptor has not taken stays queued, where a purge drops it. A telnet line encodes a chunk at
// a time onto the wire, whose bytes a purge must not cut (half of a doubled 0xFF, an answer).
void Transmit(Line& l) {
    ++l.output.changes;
    ByteRing& queue = l.output.queue;
    while (l.state == LineState::Up) {
        if (l.wireSent == l.wire.size()) {
            l.wire.clear();
            l.wireSent = 0;
            const std::uint8_t* bytes = nullptr;
            const std::size_t queued = queue.Contiguous(bytes);
            if (queued == 0) {
                l.blockedSinceUs = 0;
                return;
            }
            if (!l.telnet) {
                const std::size_t taken = WriteToLine(l, bytes, queued);
                if (taken == 0) return;
                SessionRecordCallerBytes(bytes, taken);
                queue.Drop(taken);
                continue;
            }
            const std::size_t n = std::min(queued, encodeChunkSize);
            SessionRecordCallerBytes(bytes, n);
            l.telnet->Send(bytes, n);
            queue.Drop(n);
        }
        const std::size_t taken = WriteToLine(l, l.wire.data() + l.wireSent, l.wire.size() - l.wireSent);
        if (taken == 0) return;
        l.wireSent += taken;
    }
}

void Service(Line& l) {
    ++l.output.changes;
    FinishPending(l);
    if (l.state == LineState::Up) {
        Transmit(l);
        Receive(l);
        CheckHangUp(l);
        CheckModemLines(l);
        Transmit(l);  // telnet answers to what just came in
        CheckStall(l);
    }
    if (Tracing(TraceKind::Line)) TraceMoved(l);
}

void TraceMoved(Line& l) {
    if (l.movedIn != 0 || l.movedOut != 0)
        Trace(TraceKind::Line, "COM%d in %zu out %zu", PortOf(l), l.movedIn, l.movedOut);
    l.movedIn = l.movedOut = 0;
}

void ConnectLinePump() { ConnectHostPoller({.collect = &CollectLines, .pump = &PumpLines}); }
void DisconnectLinePump() { DisconnectHostPoller(&PumpLines); }
