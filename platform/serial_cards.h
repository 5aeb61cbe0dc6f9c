#pragma once
// Where each COM card sits. A card is at its standard address and IRQ unless the options of its
// TOLVANE_COMn value carry jumpers: ",io=2E8" (hexadecimal base) and ",irq=5" (3 to 15; lines
// 0 to 2 belong to the timer, the keyboard and the cascade). A jumper that does not read is
// ignored. A program that looks for the chip elsewhere finds nothing there (reads 0xFF).
#include <cstdint>
#include <string_view>

struct CardJumpers {
    std::uint16_t base;
    std::uint8_t irq;
};

// The jumpers of COM com (1..4) as set by its environment value (nullptr: unset).
CardJumpers ReadCardJumpers(int com, const char* environmentValue);

// Power-on: every card on the bus as jumpered, nothing plugged into it yet.
void BootSerialCards();
void ShutdownSerialCards();
