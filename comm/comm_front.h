#pragma once
// The one set of serial-line operations the door uses, routed to the FOSSIL interface or to the
// door's own interrupt-driven UART driver.
#include <array>
#include <cstdint>
#include <string>

#include "comm/fossil.h"
#include "comm/uart_driver.h"
#include "platform/dos/com_ports.h"

inline constexpr PerComPort<std::uint16_t> defaultPortBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr PerComPort<std::uint8_t> defaultPortIrq = {4, 3, 4, 3};

void CommInit();
void SelectFossil();
void SelectInternalUart();
void GetDefaultPortTable(PerComPort<std::uint16_t>& addresses, PerComPort<std::uint8_t>& irqs);
void SetPortTable(const PerComPort<std::uint16_t>& addresses, const PerComPort<std::uint8_t>& irqs);
void CommOpen(std::uint8_t port);
// Why CommOpen cannot open the port on the door's own driver with the port table as it stands, in
// the sysop's words; empty when it can, and always for the FOSSIL (which reports its own failure).
std::string CommPortProblem(std::uint8_t port);
void CommSetSpeed(std::int32_t rate);

namespace comm_detail {
extern bool usingFossil;
void UartSendChar(std::uint8_t ch);
bool UartCharWaiting();
}  // namespace comm_detail

// A screen file's every character is a key check and a send. The driver is chosen at start-up
// and stays, so a screen may take the choice once for all its characters: the operations for a
// given driver, in line.
enum class CommDriver : std::uint8_t { fossil, uart };
template <CommDriver driver>
void CommSendCharOn(std::uint8_t ch) {
    if constexpr (driver == CommDriver::fossil)
        FossilSendChar(ch);
    else
        comm_detail::UartSendChar(ch);
}
template <CommDriver driver>
bool CommCharWaitingOn() {
    if constexpr (driver == CommDriver::fossil)
        return FossilCharWaiting();
    else
        return comm_detail::UartCharWaiting();
}
inline void CommSendChar(std::uint8_t ch) {
    if (comm_detail::usingFossil)
        CommSendCharOn<CommDriver::fossil>(ch);
    else
        CommSendCharOn<CommDriver::uart>(ch);
}
void CommReceiveChar(std::uint8_t& ch);
inline bool CommCharWaiting() {
    return comm_detail::usingFossil ? CommCharWaitingOn<CommDriver::fossil>() : CommCharWaitingOn<CommDriver::uart>();
}
bool CommCarrier();
// The door's own driver on a card that does not answer (none with the FOSSIL).
UartSilence CommLineSilence();
void CommFlushOutput();
void CommPurgeOutput();
void CommClose();
// Drops DTR, as a door hangs up on its caller; the line is closed as ever at the end.
void CommHangUp();

// The front's module state, read by start-up and by tests.
bool CommLineReady();
std::uint8_t CommActivePort();
std::uint16_t CommFossilPort();
