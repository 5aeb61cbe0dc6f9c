#pragma once
// The FOSSIL interface: each operation is one or two calls of the resident driver on INT 14h.
#include <cstdint>

void FossilSetSpeed(std::uint16_t rate);
void FossilSendChar(std::uint8_t ch);
bool FossilReceiveChar(std::uint8_t& ch);
bool FossilCharWaiting();
bool FossilCarrier();
bool FossilInit();
void FossilDeinit();
void FossilLowerDtr();  // the modem hangs up
void FossilFlushOutput();
void FossilPurgeOutput();

// The rate code byte sent in AL by FossilSetSpeed: 8N1 with the rate bits.
std::uint8_t FossilRateCode(std::uint16_t rate);
