#pragma once
// Where each COM card sits and what it is plugged into. A card is at its standard address and IRQ
// unless the options of its TOLVANE_COMn value carry jumpers: ",io=2E8" (hexadecimal base) and
// ",irq=5" (3 to 15; lines 0 to 2 belong to the timer, the keyboard and the cascade). A jumper
// that does not read is ignored. A program that looks for the chip elsewhere finds nothing there
// (reads 0xFF). Each card is plugged into its COM port's host line: the line opens (waiting for a
// listen caller, as a modem answers) when the program raises DTR.
#include <cstdint>
#include <string>
#include <string_view>

struct CardJumpers {
    std::uint16_t base;
    std::uint8_t irq;
};

// The jumpers of COM com (1..4) as set by its environment value (nullptr: unset).
CardJumpers ReadCardJumpers(int com, const char* environmentValue);

// The value without the card's options: what is left names the host line.
std::string WithoutCardJumpers(std::string_view value);

// Power-on: every card on the bus as jumpered, plugged into its host line.
void BootSerialCards();
// What a card sent still reaches its caller before the line is given up.
void ShutdownSerialCards();
