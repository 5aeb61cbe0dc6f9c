#include "comm/uart_driver.h"

// Until the interrupt-driven driver is in, the internal path is a port with no device: it never
// opens, so it has no carrier and moves no characters.
namespace {
std::array<std::uint16_t, 4> portBase{};
std::array<std::uint8_t, 4> portIrq{};
}  // namespace

void UartInitAll() {}
bool UartOpen(std::uint8_t, std::uint16_t, std::uint16_t) { return false; }
void UartSetLine(std::uint8_t, std::int32_t, std::uint8_t, char, std::uint8_t) {}
void UartClose(std::uint8_t) {}
void UartCloseAll() {}
void UartPurge(std::uint8_t, char) {}
void UartDrain(std::uint8_t) {}
std::uint16_t UartReceiveFree(std::uint8_t) { return 0; }
std::uint8_t UartReadChar(std::uint8_t) { return 0; }
void UartWriteChar(std::uint8_t, std::uint8_t) {}
bool UartCtsLow(std::uint8_t) { return false; }
bool UartTransmitterBusy(std::uint8_t) { return false; }
bool UartCarrier(std::uint8_t) { return false; }
void UartInterrupt() {}
void UartSetPortTable(const std::array<std::uint16_t, 4>& bases, const std::array<std::uint8_t, 4>& irqs) {
    portBase = bases;
    portIrq = irqs;
}
std::uint16_t UartReceiveSize(std::uint8_t) { return 0; }
