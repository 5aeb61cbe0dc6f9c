#pragma once
// The processor's port instructions. The machine's I/O bus answers them; every access is a point
// at which the machine advances. With no bus connected a read finds the floating bus (0xFF).
#include <cstdint>

struct PortBus {
    std::uint8_t (*in)(std::uint16_t port);
    void (*out)(std::uint16_t port, std::uint8_t value);
};
void ConnectPortBus(const PortBus& bus);

namespace port_detail {
// The bus connected, or one that floats: a port access is the internal driver's every step, so
// it costs one call.
extern PortBus connected;
}  // namespace port_detail

inline std::uint8_t inb(std::uint16_t port) { return port_detail::connected.in(port); }
inline void outb(std::uint16_t port, std::uint8_t value) { port_detail::connected.out(port, value); }
