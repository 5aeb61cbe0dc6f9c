#pragma once
// The door's own interrupt-driven driver for 8250-family UARTs on COM1..COM4. It reaches the chip
// only through I/O ports and the interrupt controllers, as a DOS program does.
#include <array>
#include <cstdint>

#include "platform/dos/com_ports.h"

void UartInitAll();
// Fails, changing nothing, for a port outside 1..4, one already open or an IRQ above 15; fails
// too when a ring cannot be had, after undoing every step it took.
bool UartOpen(std::uint8_t port, std::uint16_t receiveSize, std::uint16_t transmitSize);
void UartSetLine(std::uint8_t port, std::int32_t rate, std::uint8_t dataBits, char parity, std::uint8_t stopBits);
void UartClose(std::uint8_t port);
void UartCloseAll();
void UartPurge(std::uint8_t port, char which);
// Both waits idle the machine and give up after 2 s of program clock in which the transmitter
// did not move (no transmitter interrupts: a wrong IRQ, say): UartDrain then returns, and
// UartWriteChar drops the character, as it drops every later one at once until the ring moves.
void UartDrain(std::uint8_t port);
std::uint16_t UartReceiveFree(std::uint8_t port);
std::uint8_t UartReadChar(std::uint8_t port);
void UartWriteChar(std::uint8_t port, std::uint8_t ch);
bool UartCtsLow(std::uint8_t port);
bool UartTransmitterBusy(std::uint8_t port);
bool UartCarrier(std::uint8_t port);
void UartInterrupt();

// The live port table, filled only by SetPortTable.
void UartSetPortTable(const PerComPort<std::uint16_t>& bases, const PerComPort<std::uint8_t>& irqs);
std::uint16_t UartReceiveSize(std::uint8_t port);  // 0 for a port that is not open
