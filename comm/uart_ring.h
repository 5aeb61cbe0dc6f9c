#pragma once
// The UART driver's receive and transmit rings, on the DOS heap. The interrupt handler puts and
// takes with interrupts disabled; the program does the same inside cli/popf.
#include <cassert>
#include <cstdint>

// A put and a take each move one index and the count: a screen byte on the door's own driver is
// one of each.
struct Ring {
    std::uint8_t* buffer = nullptr;
    std::uint16_t size = 0;
    std::uint16_t in = 0;    // the slot the next put writes
    std::uint16_t out = 0;   // the slot the next take reads
    std::uint16_t held = 0;  // bytes in the ring
};

// An empty ring of size slots; false when the heap has no room.
bool AllocateRing(Ring& ring, std::uint16_t size);
void FreeRing(Ring& ring);
void EmptyRing(Ring& ring);
inline bool RingEmpty(const Ring& ring) { return ring.held == 0; }
inline bool RingFull(const Ring& ring) { return ring.held == ring.size; }
inline std::uint16_t RingFree(const Ring& ring) { return static_cast<std::uint16_t>(ring.size - ring.held); }
namespace ring_detail {
// Indices wrap by comparison, never by division.
inline std::uint16_t Next(const Ring& ring, std::uint16_t index) {
    assert(index < ring.size);
    const auto next = static_cast<std::uint16_t>(index + 1);
    return next == ring.size ? 0 : next;
}
}  // namespace ring_detail

// Puts a byte; a full ring keeps what it holds and answers false.
inline bool RingPut(Ring& ring, std::uint8_t byte) {
    if (RingFull(ring)) return false;
    assert(ring.buffer != nullptr);
    ring.buffer[ring.in] = byte;
    ring.in = ring_detail::Next(ring, ring.in);
    ++ring.held;
    return true;
}
// Takes the oldest byte; false when the ring is empty.
inline bool RingTake(Ring& ring, std::uint8_t& byte) {
    if (RingEmpty(ring)) return false;
    assert(ring.buffer != nullptr);
    byte = ring.buffer[ring.out];
    ring.out = ring_detail::Next(ring, ring.out);
    --ring.held;
    return true;
}
