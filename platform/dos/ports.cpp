/*
 * Both port instructions go through one replaceable pair of function pointers; while a pointer is
 * null, reads give 0xFF and writes are dropped.
 */
#include "platform/dos/ports.h"

namespace {
PortBus connected{nullptr, nullptr};
constexpr std::uint8_t floatingBus = 0xFF;
}  // namespace

void ConnectPortBus(const PortBus& bus) { connected = bus; }

std::uint8_t inb(std::uint16_t port) { return connected.in != nullptr ? connected.in(port) : floatingBus; }

void outb(std::uint16_t port, std::uint8_t value) {
    if (connected.out != nullptr) connected.out(port, value);
}
