#pragma once
// The far side of a COM card's connector as its UART sees it: the modem, the host socket or the
// host tty behind the port. Only what the chip needs: bytes in and out, carrier, clear to send, and
// the line speed its divisor sets, and DTR (a modem answers once the terminal is ready).
#include <cstdint>

struct UartFarSide {
    virtual ~UartFarSide() = default;
    virtual int ReadByte() = 0;                     // the next byte the line delivered, or -1
    virtual bool WriteByte(std::uint8_t byte) = 0;  // false: no room now, the chip tries again later
    virtual bool Carrier() = 0;                     // DCD
    virtual bool ClearToSend() = 0;                 // CTS
    struct ModemLines {
        bool carrier;
        bool clearToSend;
    };
    // Both at once, as the chip samples them at every step.
    virtual ModemLines SampleModemLines() { return {Carrier(), ClearToSend()}; }
    virtual void SetSpeed(std::int32_t bitsPerSecond) = 0;
    virtual void SetTerminalReady(bool /*ready*/) {}  // DTR changed; a plain cable ignores it
};
