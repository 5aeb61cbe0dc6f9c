#pragma once
// The UART of each COM card: an 8250-family chip without FIFOs (8250A/16450), at eight I/O ports
// from its base, its interrupt output gated by OUT2 onto an IRQ line of the 8259 pair. Its far
// side is whatever the card is plugged into. Bytes move at the machine's touch points: what the
// program writes to the holding register goes out at once if the far side has room, and a byte
// from the far side enters the receive buffer once the previous one was read and a character time
// at the programmed speed has passed (up to a short backlog, as if the chip had kept pace while
// the program was away). A byte left unread for a character time is overwritten (overrun). A
// modem sends nothing while the chip holds DTR down, so bytes wait on the far side until then.
// Its register names are its own, on purpose: the program's driver (comm/uart_driver.cpp) has its
// own for the same chip, as a DOS program and a card never share a header.
#include <cstdint>

#include "platform/dos/com_ports.h"
#include "platform/pc/com_lines.h"

// Puts COM com's chip (1..4) on the bus at base with its output on irq, in its power-on state.
// False when another card already decodes those addresses: this one then stays off the bus.
bool InstallUart8250(int com, std::uint16_t base, std::uint8_t irq);
void RemoveUart8250(int com);

// The chip's far side: COM com's line of the service (the machine's lines for a card, a test's own
// line). nullptr: nothing plugged in (no carrier, no CTS, what is sent goes nowhere). The line is
// told the current speed at once and again whenever the program sets a new divisor. Raising DTR
// opens it (waiting for a caller, as a modem answers), dropping DTR hangs up; a line the chip
// opened gets what it was sent before it is given up, when the chip leaves the bus.
void ConnectUartFarSide(int com, const ComLineService* line);
