/*
 * Holds the bus that the in-line port instructions go through, and puts a floating one in its
 * place unless a complete bus is connected, so those instructions need no null test.
 */
#include "platform/dos/ports.h"

#include <array>

namespace {
constexpr std::uint8_t floatingBus = 0xFF;
std::uint8_t Floating(void*) { return floatingBus; }
void Ignored(void*, std::uint8_t) {}
std::uint8_t NoFinish(std::uint16_t, std::uint8_t value, bool) { return value; }

const std::array<std::uint8_t, 0x10000> noDecoder{};  // every port on the one slot that floats
constexpr PortSlot floatingSlot{&Floating, &Ignored, nullptr};
constexpr const PortSlot* floatingSlots[] = {&floatingSlot};
constexpr PortBus noBus{noDecoder.data(), floatingSlots, &NoFinish};
}  // namespace

PortBus port_detail::connected = noBus;
unsigned port_detail::accessesUntilFinish = 1;
unsigned port_detail::heldAccesses = 0;

void ConnectPortBus(const PortBus& bus) {
    const bool complete = bus.slotOfPort != nullptr && bus.slots != nullptr && bus.finish != nullptr;
    port_detail::connected = complete ? bus : noBus;
    // A count of 1 sends the very next access to the finish, where a bus can set its own
    // countdown; a leftover held count would make FinishNextAccess return early.
    port_detail::accessesUntilFinish = 1;
    port_detail::heldAccesses = 0;
}

std::uint8_t port_detail::FinishRead(std::uint16_t port, std::uint8_t value) { return connected.finish(port, value, false); }
void port_detail::FinishWrite(std::uint16_t port, std::uint8_t value) { connected.finish(port, value, true); }
