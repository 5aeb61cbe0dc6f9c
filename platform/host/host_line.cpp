// The host lines' state and their interface; the pump (host_line_pump.cpp) moves the bytes and
// host_line_descriptors.cpp prepares and puts back what a line uses.
#include "platform/host/host_line.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/dos/clock.h"
#include "platform/dos/trace.h"
#include "platform/host/host_line_state.h"
#include "platform/host/host_sockets.h"
#include "platform/host/host_tty.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/machine.h"
#include "platform/dos/text_screen.h"

namespace {
constexpr std::uint64_t usPerMs = 1000;

// One slot per port, COM1 at index 0. PortOf works the port number out from a slot's address, so a
// Line copied out of this array has no valid port number.
std::array<Line, comPortCount> lines;

bool ValidPort(int comPort) { return comPort >= 1 && comPort <= comPortCount; }
// Lost counts as in play: such a line still holds its descriptors and unread input until
// HostLineClose releases them.
bool InPlay(const Line& l) { return l.state != LineState::Closed; }

std::string PortName(int comPort) { return "COM" + std::to_string(comPort); }
}  // namespace

Line* LineFor(int comPort) { return ValidPort(comPort) ? &lines[static_cast<std::size_t>(comPort - 1)] : nullptr; }
int PortOf(const Line& l) { return static_cast<int>(&l - lines.data()) + 1; }

bool AnyLineInPlay() {
    return std::any_of(lines.begin(), lines.end(), [](const Line& l) { return InPlay(l); });
}

bool HostLineConfigured(int comPort) { return ValidPort(comPort) && !HostLineValue(comPort).empty(); }

std::uint16_t HostLineListeningPort(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr && l->state == LineState::Listening ? BoundPort(l->pendingFd) : 0;
}

namespace {
void CloseLine(int comPort) {
    Line* l = LineFor(comPort);
    if (l == nullptr || !InPlay(*l)) return;
    Transmit(*l);  // what the host takes at once still goes out; nothing waits here
    if (Tracing(TraceKind::Line)) {
        TraceMoved(*l);
        Trace(TraceKind::Line, "COM%d closed", comPort);
    }
    ReleaseLine(*l);
    l->problem.clear();
    if (!AnyLineInPlay()) DisconnectLinePump();
}

// The door hangs up: what the host takes at once still goes out, then a socket is shut down both
// ways (the caller's end sees the connection close, whoever else holds a copy) and a terminal
// device's DTR drops. The line is closed as ever at the end.
void HangUpLine(int comPort) {
    Line* l = LineFor(comPort);
    if (l == nullptr || l->state != LineState::Up) return;
    Transmit(*l);
    for (const Descriptor* d : {&l->in, &l->out}) {
        if (d->fd < 0) continue;
        if (d->socket)
            ::shutdown(d->fd, SHUT_RDWR);
        else if (::isatty(d->fd) == 1)
            DropTtyTerminalReady(d->fd);
    }
    LoseCarrier(*l, "the door hung up");
}

bool BeginLine(int comPort) {
    Line* l = LineFor(comPort);
    if (l == nullptr) return false;
    if (l->state == LineState::Lost) {
        l->problem = PortName(comPort) + ": the caller has gone";
        return false;
    }
    if (InPlay(*l)) return true;
    if (!ComPortLineSetting(comPort, l->setting, l->problem)) return false;
    const std::string value = HostLineValue(comPort);
    std::string error;
    l->receive.Allocate(hostLineQueueSize);
    l->output.queue.Allocate(hostLineQueueSize);
    l->waitStartUs = MonotonicUs();
    l->problem.clear();
    if (Tracing(TraceKind::Line)) Trace(TraceKind::Line, "COM%d opens %s", comPort, value.c_str());
    if (!StartLine(*l, error)) {
        ReleaseLine(*l);
        l->problem = PortName(comPort) + " (" + value + "): " + error;
        if (Tracing(TraceKind::Line)) Trace(TraceKind::Line, "COM%d not opened: %s", comPort, error.c_str());
        return false;
    }
    ConnectLinePump();
    // The sysop who tries the door by hand has to know where to call it.
    if (l->state == LineState::Listening)
        StandardWriteLine(PortName(comPort) + " waits for a caller on " + BoundAddress(l->pendingFd));
    return true;
}

// A listen or a call that ran out of time, or a call refused: the line is given up.
ComLineOpening GiveUp(Line& l) {
    const int comPort = PortOf(l);
    const std::string why = l.problem;
    if (Tracing(TraceKind::Line)) Trace(TraceKind::Line, "COM%d not opened: %s", comPort, why.c_str());
    ReleaseLine(l);
    l.problem = PortName(comPort) + " (" + HostLineValue(comPort) + "): " + why;
    if (!AnyLineInPlay()) DisconnectLinePump();
    return ComLineOpening::failed;
}

ComLineOpening OpenLine(int comPort) {
    if (!BeginLine(comPort)) return ComLineOpening::failed;
    Line& l = *LineFor(comPort);
    Service(l);
    if (l.state == LineState::Listening || l.state == LineState::Calling) {
        const bool listening = l.state == LineState::Listening;
        if (MonotonicUs() - l.waitStartUs < (listening ? hostLineListenMs : hostLineCallMs) * usPerMs)
            return ComLineOpening::pending;
        l.problem = listening ? "no caller came" : "the call was not answered";
        l.state = LineState::Closed;
    }
    if (l.state == LineState::Closed) return GiveUp(l);
    return l.state == LineState::Up ? ComLineOpening::up : ComLineOpening::failed;
}

std::string LineProblem(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr ? l->problem : PortName(comPort) + " is not a port of this machine";
}

bool LineCarrier(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr && l->state == LineState::Up && l->dcdOn;
}

std::size_t LineReceived(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr ? l->receive.Size() : 0;
}

bool LineReadByte(int comPort, std::uint8_t& byte) {
    Line* l = LineFor(comPort);
    if (l == nullptr || l->receive.Empty()) return false;
    byte = l->receive.Pop();
    if (l->receive.Empty()) ++l->output.changes;
    return true;
}

std::size_t LineRoom(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr && l->state == LineState::Up ? l->output.queue.Room() : 0;
}

bool LineOutputEmpty(int comPort) {
    const Line* l = LineFor(comPort);
    return l == nullptr || (l->output.queue.Empty() && l->wireSent == l->wire.size());
}

bool LineWriteByte(int comPort, std::uint8_t byte) {
    Line* l = LineFor(comPort);
    return l != nullptr && ComLineWrite(l->output, byte);
}

void LinePurgeOutput(int comPort) {
    // Bytes already encoded for the wire stay: a telnet answer or half of a doubled 0xFF must
    // not be cut.
    if (Line* l = LineFor(comPort)) {
        l->output.queue.Clear();
        ++l->output.changes;
    }
}

void LineSetSpeed(int comPort, long bitsPerSecond) {
    const Line* l = LineFor(comPort);
    if (l != nullptr && l->state == LineState::Up && l->setting.kind == HostLineKind::Tty)
        SetTtySpeed(l->out.fd, bitsPerSecond);
}

const std::uint64_t* LineChanges(int comPort) {
    const Line* l = LineFor(comPort);
    return l != nullptr ? &l->output.changes : nullptr;
}

ComLineOutput* LineOutput(int comPort) {
    Line* l = LineFor(comPort);
    return l != nullptr ? &l->output : nullptr;
}

ComLineState PolledState(int comPort) {
    const Line* l = LineFor(comPort);
    if (l == nullptr) return {};
    const bool up = l->state == LineState::Up;
    return {up && l->dcdOn, !l->receive.Empty(), up && l->output.queue.Room() > 0,
            l->output.queue.Empty() && l->wireSent == l->wire.size()};
}

constexpr ComLineService hostLines{
    .open = &OpenLine,
    .problem = &LineProblem,
    .close = &CloseLine,
    .hangUp = &HangUpLine,
    .carrier = &LineCarrier,
    .received = &LineReceived,
    .readByte = &LineReadByte,
    .room = &LineRoom,
    .outputEmpty = &LineOutputEmpty,
    .writeByte = &LineWriteByte,
    .purgeOutput = &LinePurgeOutput,
    .setSpeed = &LineSetSpeed,
    .state = &PolledState,
    .changes = &LineChanges,
    .output = &LineOutput,
};
}  // namespace

void CloseAllHostLines() {
    for (int port = 1; port <= comPortCount; ++port) CloseLine(port);
    for (Line& l : lines) l.problem.clear();
}

void ConnectHostLines() { ConnectComLines(&hostLines); }
