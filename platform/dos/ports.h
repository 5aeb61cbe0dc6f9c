#pragma once
// The processor's port instructions. The machine's I/O bus answers them: it connects its decoder
// (for every port a slot with the handlers of the register there) and the end of an access that
// is not the common one. Every access is a point at which the machine advances. With no bus
// connected a read finds the floating bus (0xFF).
#include <cstdint>

struct PortSlot {
    std::uint8_t (*read)(void* context);
    void (*write)(void* context, std::uint8_t value);
    void* context;
};
struct PortBus {
    const std::uint8_t* slotOfPort;  // 0x10000 of them
    const PortSlot* const* slots;    // one load reaches a slot's handlers
    // Ends an access that the bus's countdown (below) marks, or after which an interrupt is
    // deliverable; answers the value, so that a read ends in it.
    std::uint8_t (*finish)(std::uint16_t port, std::uint8_t value, bool isWrite);
};
void ConnectPortBus(const PortBus& bus);

namespace port_detail {
// A port access is the internal driver's every step, so the instructions reach the register's
// handler through the bus's decoder in line, and the common end of an access is one test.
extern PortBus connected;
// The bus sets it again in its finish: to one for an access that must finish (a machine step
// at every access, or port accesses traced), so the trace needs no test of its own here.
extern unsigned accessesUntilFinish;
// A request that became deliverable (platform/dos/interrupts.h) ends the next access instead,
// holding here what was left of the countdown (0: nothing held) for the bus's finish.
extern unsigned heldAccesses;
inline void FinishNextAccess() {
    if (heldAccesses != 0) return;
    heldAccesses = accessesUntilFinish;
    accessesUntilFinish = 1;
}
inline bool AccessFinishes() { return --accessesUntilFinish == 0; }
// The bus's finish, out of the way of the common end.
[[gnu::cold]] std::uint8_t FinishRead(std::uint16_t port, std::uint8_t value);
[[gnu::cold]] void FinishWrite(std::uint16_t port, std::uint8_t value);
inline const PortSlot& Slot(std::uint16_t port) { return *connected.slots[connected.slotOfPort[port]]; }
}  // namespace port_detail

// Always in line: with link-time optimisation the compiler otherwise makes them calls of their
// own, about 50 instructions more a byte sent on the door's own driver.
[[gnu::always_inline]] inline std::uint8_t inb(std::uint16_t port) {
    const PortSlot& s = port_detail::Slot(port);
    const std::uint8_t value = s.read(s.context);
    if (port_detail::AccessFinishes()) [[unlikely]]
        return port_detail::FinishRead(port, value);
    return value;
}
[[gnu::always_inline]] inline void outb(std::uint16_t port, std::uint8_t value) {
    const PortSlot& s = port_detail::Slot(port);
    s.write(s.context, value);
    if (port_detail::AccessFinishes()) [[unlikely]]
        port_detail::FinishWrite(port, value);
}
