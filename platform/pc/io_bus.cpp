#include "platform/pc/io_bus.h"

#include <algorithm>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/dos/trace.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::uint8_t floatingBus = 0xFF;

struct Claim {
    std::uint16_t first;
    std::uint16_t count;
    IoPortDevice device;
};
// A handful of cards: a linear search is the fastest decoder here.
std::vector<Claim> claims;
IoObserver observer = nullptr;

// Every access is a point where interrupts get in. The host side moves at most every few hundred
// microseconds anyway, so a full machine step (which reads the clock) is taken only every so many
// accesses; a door sending one character does about a dozen.
constexpr unsigned accessesPerMachineStep = 16;
unsigned accessesSinceStep = 0;

void TouchPoint() {
    if (++accessesSinceStep >= accessesPerMachineStep || ClockIsVirtual()) {
        accessesSinceStep = 0;
        MachinePortStep();
    } else {
        DeliverInterrupts();
    }
}

const Claim* Decode(std::uint16_t port) {
    for (const Claim& c : claims)
        if (port >= c.first && port - c.first < c.count) return &c;
    return nullptr;
}
std::uint8_t BusIn(std::uint16_t port) {
    std::uint8_t value = floatingBus;
    if (const Claim* c = Decode(port); c != nullptr && c->device.read != nullptr)
        value = c->device.read(c->device.context, static_cast<std::uint16_t>(port - c->first));
    if (observer != nullptr) observer({port, value, false});
    if (Tracing(TraceKind::Port)) Trace(TraceKind::Port, "in %04X %02X", port, value);
    TouchPoint();
    return value;
}

void BusOut(std::uint16_t port, std::uint8_t value) {
    if (const Claim* c = Decode(port); c != nullptr && c->device.write != nullptr)
        c->device.write(c->device.context, static_cast<std::uint16_t>(port - c->first), value);
    if (observer != nullptr) observer({port, value, true});
    if (Tracing(TraceKind::Port)) Trace(TraceKind::Port, "out %04X %02X", port, value);
    TouchPoint();
}

}  // namespace

bool ClaimIoPorts(std::uint16_t first, std::uint16_t count, IoPortDevice device) {
    if (count == 0 || std::uint32_t{first} + count > 0x10000) return false;
    for (const Claim& c : claims)
        if (first < c.first + c.count && c.first < first + count) return false;
    claims.push_back({first, count, device});
    return true;
}

void ReleaseIoPorts(std::uint16_t first) {
    std::erase_if(claims, [first](const Claim& c) { return c.first == first; });
}

void SetIoObserver(IoObserver newObserver) { observer = newObserver; }

void ResetIoPorts() {
    ConnectPortBus({&BusIn, &BusOut});
    claims.clear();
    observer = nullptr;
    accessesSinceStep = 0;
}
