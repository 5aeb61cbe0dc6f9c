#pragma once
// The one set of serial-line operations the door uses, routed to the FOSSIL interface or to the
// door's own interrupt-driven UART driver.
#include <array>
#include <cstdint>

#include "platform/dos/com_ports.h"

enum class CommDriver : std::uint8_t { Fossil = 0, InternalUart = 1 };

inline constexpr PerComPort<std::uint16_t> defaultPortBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr PerComPort<std::uint8_t> defaultPortIrq = {4, 3, 4, 3};

void CommInit();
void SelectFossil();
void SelectInternalUart();
void GetDefaultPortTable(PerComPort<std::uint16_t>& addresses, PerComPort<std::uint8_t>& irqs);
void SetPortTable(const PerComPort<std::uint16_t>& addresses, const PerComPort<std::uint8_t>& irqs);
void CommOpen(std::uint8_t port);
void CommSetSpeed(std::int32_t rate);
void CommSendChar(std::uint8_t ch);
void CommReceiveChar(std::uint8_t& ch);
bool CommCharWaiting();
bool CommCarrier();
void CommFlushOutput();
void CommPurgeOutput();
void CommClose();

// The front's module state, read by start-up and by tests.
bool CommLineReady();
std::uint8_t CommActivePort();
std::uint16_t CommFossilPort();
