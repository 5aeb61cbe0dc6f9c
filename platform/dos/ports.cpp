#include "platform/dos/ports.h"

namespace {
constexpr std::uint8_t floatingBus = 0xFF;
std::uint8_t NoBusIn(std::uint16_t) { return floatingBus; }
void NoBusOut(std::uint16_t, std::uint8_t) {}
}  // namespace

PortBus port_detail::connected{&NoBusIn, &NoBusOut};

void ConnectPortBus(const PortBus& bus) {
    port_detail::connected = {bus.in != nullptr ? bus.in : &NoBusIn, bus.out != nullptr ? bus.out : &NoBusOut};
}
