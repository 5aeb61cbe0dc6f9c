#pragma once
// The FOSSIL interface: each operation is one or two calls of the resident driver on INT 14h.
// Its function and status names are the program's own, on purpose: it knows the driver by its
// interface only, never by the machine's implementation (platform/pc/fossil_driver.cpp).
#include <cstdint>

#include "platform/dos/interrupts.h"

// The port every call addresses (DX: 0 for COM1), as the door's front chose it.
void FossilSelectPort(std::uint16_t port);
std::uint16_t FossilPort();

namespace fossil_detail {
inline constexpr std::uint8_t fossilInterrupt = 0x14;
inline constexpr std::uint8_t transmit = 0x01;
inline constexpr std::uint8_t status = 0x03;
inline constexpr std::uint8_t receiveDataReady = 0x01;  // AH of the status
extern std::uint16_t port;

// One call of the driver: function in AH, the port in DX. A screen byte makes two, so in line.
inline RegisterRecord Call(std::uint8_t function, RegisterRecord r = {}) {
    r.setAh(function);
    r.dx = port;
    CallInterrupt(fossilInterrupt, r);
    return r;
}
}  // namespace fossil_detail

void FossilSetSpeed(std::uint16_t rate);
inline void FossilSendChar(std::uint8_t ch) {
    RegisterRecord r;
    r.setAl(ch);
    fossil_detail::Call(fossil_detail::transmit, r);
}
bool FossilReceiveChar(std::uint8_t& ch);
inline bool FossilCharWaiting() {
    return (fossil_detail::Call(fossil_detail::status).ah() & fossil_detail::receiveDataReady) != 0;
}
bool FossilCarrier();
bool FossilInit();
void FossilDeinit();
void FossilLowerDtr();  // the modem hangs up
void FossilFlushOutput();
void FossilPurgeOutput();

// The rate code byte sent in AL by FossilSetSpeed: 8N1 with the rate bits.
std::uint8_t FossilRateCode(std::uint16_t rate);
