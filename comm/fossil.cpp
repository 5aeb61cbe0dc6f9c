/*
 * Drives the serial line by filling a register record, letting Call add the function number and
 * the port, and reading the answer from the registers that come back. The selected port is one
 * shared variable, so FossilSelectPort must run before a call meant for another port. Opening and
 * closing a port are also such calls, and de-initialising addresses whatever port is selected at
 * that moment.
 */
#include "comm/fossil.h"

#include <algorithm>
#include <array>

#include "platform/base/table_checks.h"
#include "platform/dos/interrupts.h"

namespace {
using fossil_detail::Call;

namespace fn {
constexpr std::uint8_t setSpeed = 0x00;
constexpr std::uint8_t receive = 0x02;
constexpr std::uint8_t status = fossil_detail::status;
constexpr std::uint8_t initialise = 0x04;
constexpr std::uint8_t deinitialise = 0x05;
constexpr std::uint8_t terminalReady = 0x06;  // AL 0 lowers DTR, 1 raises it
constexpr std::uint8_t flushOutput = 0x08;
constexpr std::uint8_t purgeOutput = 0x09;
}  // namespace fn

namespace status {
constexpr std::uint8_t receiveDataReady = fossil_detail::receiveDataReady;  // AH
constexpr std::uint8_t carrierDetect = 0x80;                                // AL
}  // namespace status

constexpr std::uint16_t fossilSignature = 0x1954;
constexpr std::uint8_t lineBits8N1 = 0x03;

struct RateCode {
    std::uint16_t rate;
    std::uint8_t bits;  // bits 7..5 of AL
};
constexpr auto rateCodes = std::to_array<RateCode>(
    {{300, 0b010}, {1200, 0b100}, {2400, 0b101}, {4800, 0b110}, {9600, 0b111}, {19200, 0b000}});
static_assert(KeysUnique(rateCodes, [](const RateCode& c) { return c.rate; }) &&
                  KeysUnique(rateCodes, [](const RateCode& c) { return c.bits; }),
              "each rate once, each code once");
static_assert(std::ranges::all_of(rateCodes, [](const RateCode& c) { return c.bits <= 0b111; }), "codes of three bits");

}  // namespace

std::uint16_t fossil_detail::port = 0;

void FossilSelectPort(std::uint16_t port) { fossil_detail::port = port; }
std::uint16_t FossilPort() { return fossil_detail::port; }

std::uint8_t FossilRateCode(std::uint16_t rate) {
    std::uint8_t bits = 0b000;  // a rate the driver does not know is set as 19200
    for (const RateCode& code : rateCodes)
        if (code.rate == rate) bits = code.bits;
    // The rate code takes the top three bits and the line format the low ones: 2400 gives 0b101 <<
    // 5 = 0xA0, and with 0x03 the byte 0xA3.
    return static_cast<std::uint8_t>((bits << 5) | lineBits8N1);
}

void FossilSetSpeed(std::uint16_t rate) {
    RegisterRecord r;
    r.setAl(FossilRateCode(rate));
    Call(fn::setSpeed, r);
}

bool FossilReceiveChar(std::uint8_t& ch) {
    // Cleared first, so a caller that ignores the result, as CommReceiveChar does, reads 0 when
    // nothing waits.
    ch = 0;
    RegisterRecord r = Call(fn::status);
    // Function 02h of a FOSSIL waits until a character comes, so asking for the status first keeps
    // the door from blocking.
    if ((r.ah() & status::receiveDataReady) == 0) return false;
    r = Call(fn::receive, r);
    ch = r.al();
    return true;
}

bool FossilCarrier() { return (Call(fn::status).al() & status::carrierDetect) != 0; }

bool FossilInit() {
    RegisterRecord r;
    r.bx = 0;
    // With no driver the call returns its own AX, 0x0400, which is not the signature, so the open
    // fails.
    return Call(fn::initialise, r).ax == fossilSignature;
}

void FossilDeinit() { Call(fn::deinitialise); }
void FossilLowerDtr() { Call(fn::terminalReady); }  // AL 0
void FossilFlushOutput() { Call(fn::flushOutput); }
void FossilPurgeOutput() { Call(fn::purgeOutput); }
