#pragma once
// The processor's port instructions. The machine's I/O bus answers them; every access is a point
// at which the machine advances. With no bus connected a read finds the floating bus (0xFF).
#include <cstdint>

std::uint8_t inb(std::uint16_t port);
void outb(std::uint16_t port, std::uint8_t value);

struct PortBus {
    std::uint8_t (*in)(std::uint16_t port);
    void (*out)(std::uint16_t port, std::uint8_t value);
};
void ConnectPortBus(const PortBus& bus);
