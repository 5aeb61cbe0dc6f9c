#pragma once
// The UART driver's receive and transmit rings, on the DOS heap. The interrupt handler puts and
// takes with interrupts disabled; the program does the same inside cli/popf.
#include <cassert>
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
namespace ring_detail {
// Indices wrap by comparison, never by division.
inline std::uint16_t Next(const Ring& ring, std::uint16_t index) {
    assert(index < ring.size);
    return index + 1 == ring.size ? 0 : static_cast<std::uint16_t>(index + 1);
}
}  // namespace ring_detail

// Puts a byte; a full ring keeps what it holds and answers false. In line: a screen byte on the
// door's own driver is a put and a take.
inline bool RingPut(Ring& ring, std::uint8_t byte) {
    if (ring.full) return false;
    assert(ring.buffer != nullptr);
    ring.head = ring_detail::Next(ring, ring.head);
    ring.buffer[ring.head] = byte;
    ring.full = ring.head == ring.tail;
    ring.empty = false;
    return true;
}
// Takes the oldest byte; false when the ring is empty.
inline bool RingTake(Ring& ring, std::uint8_t& byte) {
    ring.full = false;
    if (ring.empty) return false;
    assert(ring.buffer != nullptr);
    ring.tail = ring_detail::Next(ring, ring.tail);
    byte = ring.buffer[ring.tail];
    ring.empty = ring.tail == ring.head;
    return true;
}
std::uint16_t RingFree(const Ring& ring);
