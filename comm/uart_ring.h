#pragma once
// The UART driver's receive and transmit rings, on the DOS heap. The interrupt handler puts and
// takes with interrupts disabled; the program does the same inside cli/popf.
#include <cstdint>

struct Ring {
    std::uint8_t* buffer = nullptr;
    std::uint16_t size = 0;
    std::uint16_t head = 0;  // slot written last
    std::uint16_t tail = 0;  // slot read last
    bool empty = true;
    bool full = false;
};

bool AllocateRing(Ring& ring, std::uint16_t size);  // false when the heap has no room
void FreeRing(Ring& ring);
void EmptyRing(Ring& ring);
// Puts a byte; a full ring keeps what it holds and answers false.
bool RingPut(Ring& ring, std::uint8_t byte);
// Takes the oldest byte; false when the ring is empty.
bool RingTake(Ring& ring, std::uint8_t& byte);
std::uint16_t RingFree(const Ring& ring);
