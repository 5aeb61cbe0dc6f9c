#pragma once
// The caller's carrier, watched by every wait of the door: a caller who hangs up ends the door
// with "Carrier Dropped, returning to BBS." wherever it waits.
#include <cstdint>

// Unless in local mode: when the line has no carrier, the sysop is told and the door ends.
void CheckCarrier();
[[noreturn]] void CarrierDropped();
// The sysop ends the call, not only the door: DTR drops on the line (the host shuts a socket down
// both ways and lowers a serial device's DTR), and an empty hangup.now in the drop file's
// directory asks a board that looks for it (Synchronet, in the node directory) to hang up too.
[[noreturn]] void HangUpOnCaller();

// A delay that ends the door as soon as the carrier is lost.
void DelayWatchingCarrier(std::uint16_t milliseconds);
