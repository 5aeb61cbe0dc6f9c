#include "platform/pc/io_bus.h"

#include <algorithm>
#include <array>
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
std::vector<Claim> claims;
// The decoder: for every port, 1 + the index of the claim that holds it, or 0. A port access is
// the internal driver's every step, so it is decoded by one look-up.
std::array<std::uint8_t, 0x10000> claimOfPort{};
IoObserver observer = nullptr;

void Redecode() {
    claimOfPort.fill(0);
    for (std::size_t i = 0; i < claims.size(); ++i)
        for (std::uint32_t p = claims[i].first; p < std::uint32_t{claims[i].first} + claims[i].count; ++p)
            claimOfPort[p] = static_cast<std::uint8_t>(i + 1);
}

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
    const std::uint8_t claim = claimOfPort[port];
    return claim != 0 ? &claims[claim - 1u] : nullptr;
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
    if (claims.size() >= 0xFF) return false;  // the decoder's indices are bytes; a PC has a handful of cards
    claims.push_back({first, count, device});
    Redecode();
    return true;
}

void ReleaseIoPorts(std::uint16_t first) {
    std::erase_if(claims, [first](const Claim& c) { return c.first == first; });
    Redecode();
}

void SetIoObserver(IoObserver newObserver) { observer = newObserver; }

void ResetIoPorts() {
    ConnectPortBus({.in = &BusIn, .out = &BusOut});
    claims.clear();
    claimOfPort.fill(0);
    observer = nullptr;
    accessesSinceStep = 0;
}
