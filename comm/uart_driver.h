#pragma once
// The door's own interrupt-driven driver for 8250-family UARTs on COM1..COM4. It reaches the chip
// only through I/O ports and the interrupt controllers, as a DOS program does. Its register names
// are the program's own, on purpose: it knows the chip from its data sheet, not from the machine's
// model of it (platform/pc/uart8250.cpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/uart_ring.h"
#include "platform/dos/com_ports.h"
#include "platform/dos/ports.h"

namespace uart_detail {
// Register offsets from the port's base address.
namespace reg {
inline constexpr std::uint16_t data = 0;  // receive buffer / transmit holding; divisor low with the latch open
inline constexpr std::uint16_t interruptEnable = 1;  // divisor high with the latch open
inline constexpr std::uint16_t interruptId = 2;
inline constexpr std::uint16_t lineControl = 3;
inline constexpr std::uint16_t modemControl = 4;
inline constexpr std::uint16_t lineStatus = 5;
inline constexpr std::uint16_t modemStatus = 6;
}  // namespace reg
namespace lsr {
inline constexpr std::uint8_t transmitterHoldingEmpty = 0x20;
}  // namespace lsr
namespace msr {
inline constexpr std::uint8_t clearToSend = 0x10;
inline constexpr std::uint8_t carrierDetect = 0x80;
}  // namespace msr

// The port table's base addresses, and by port number each port's receive ring: for a port that
// is not open (and for 0) one that stays empty. The checks a door makes before every character it
// sends are in line.
extern std::array<std::uint16_t, comPortCount> portBase;
extern std::array<const Ring*, comPortCount + 1> receiveOfPort;
inline bool ValidPort(std::uint8_t port) { return port >= 1 && port <= comPortCount; }
inline std::uint16_t Register(std::size_t index, std::uint16_t offset) {  // index: port - 1
    return static_cast<std::uint16_t>(portBase[index] + offset);
}
}  // namespace uart_detail

void UartInitAll();
// Fails, changing nothing, for a port that UartTableProblem refuses or one already open; fails
// too when a ring cannot be had, after undoing every step it took.
bool UartOpen(std::uint8_t port, std::uint16_t receiveSize, std::uint16_t transmitSize);
// Why UartOpen refuses the port as the port table stands, in the sysop's words ("COM1: IRQ 16 is
// above 15, ..."): a port outside 1..4 or an IRQ beyond the two interrupt controllers. Empty when
// the table lets it open.
std::string UartTableProblem(std::uint8_t port);
void UartSetLine(std::uint8_t port, std::int32_t rate, std::uint8_t dataBits, char parity, std::uint8_t stopBits);
void UartClose(std::uint8_t port);
void UartCloseAll();
// Lowers DTR on an open port: the modem hangs up.
void UartLowerDtr(std::uint8_t port);
void UartPurge(std::uint8_t port, char which);
// Both waits idle the machine and give up after 2 s of program clock in which the transmitter
// did not move (no transmitter interrupts: a wrong IRQ, say): UartDrain then returns, and
// UartWriteChar drops the character, as it drops every later one at once until the ring moves.
void UartDrain(std::uint8_t port);
std::uint16_t UartReceiveFree(std::uint8_t port);
// The receive ring holds a character (false when not open).
inline bool UartCharWaiting(std::uint8_t port) {
    return port <= comPortCount && !RingEmpty(*uart_detail::receiveOfPort[port]);
}
std::uint8_t UartReadChar(std::uint8_t port);
void UartWriteChar(std::uint8_t port, std::uint8_t ch);
// In line, the two reads before every character: a character waits while the modem holds
// clear-to-send low, or else while the transmitter has no room. False for a port outside the
// table, where nothing waits.
inline bool UartMustWait(std::uint8_t port) {
    using namespace uart_detail;
    if (!ValidPort(port)) return false;
    const std::uint16_t base = portBase[port - 1u];
    return (inb(static_cast<std::uint16_t>(base + reg::modemStatus)) & msr::clearToSend) == 0 ||
           (inb(static_cast<std::uint16_t>(base + reg::lineStatus)) & lsr::transmitterHoldingEmpty) == 0;
}
// False too once the card counts as silent (below): the door ends as on a lost carrier.
bool UartCarrier(std::uint8_t port);

// A card that does not answer at the port table's address and IRQ: nothing answers at the address
// (every register reads as the floating bus), or no interrupt came within a second of the first
// byte sent. answeringIrq: another IRQ whose request is held back by its mask (the card's own
// line, most likely), or -1.
struct UartSilence {
    enum class Kind : std::uint8_t { none, noCard, noInterrupt } kind = Kind::none;
    std::uint16_t base = 0;
    std::uint8_t irq = 0;
    int answeringIrq = -1;
};
UartSilence UartCardSilence(std::uint8_t port);
void UartInterrupt();

// The live port table, filled only by SetPortTable.
void UartSetPortTable(const PerComPort<std::uint16_t>& bases, const PerComPort<std::uint8_t>& irqs);
std::uint16_t UartReceiveSize(std::uint8_t port);  // 0 for a port that is not open
