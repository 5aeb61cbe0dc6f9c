/*
 * Stores bytes first in, first out in a heap buffer that uses all of its slots. The head marks the
 * last byte put and the tail the last byte taken, and each moves on before its slot is used. Equal
 * indices mean either full or empty, so the two flags decide. A newly allocated ring needs
 * EmptyRing before its first put or take.
 */
#include "comm/uart_ring.h"

#include <cassert>

#include "platform/dos/heap.h"

namespace {
// Indices wrap by comparison, never by division.
std::uint16_t Next(const Ring& ring, std::uint16_t index) {
    assert(index < ring.size);
    return index + 1 == ring.size ? 0 : static_cast<std::uint16_t>(index + 1);
}
}  // namespace

// Sets only size and buffer; on failure the size is already changed and the buffer is null.
bool AllocateRing(Ring& ring, std::uint16_t size) {
    ring.size = size;
    ring.buffer = static_cast<std::uint8_t*>(HeapAllocate(size));
    return ring.buffer != nullptr;
}

void FreeRing(Ring& ring) {
    HeapFree(ring.buffer);
    ring.buffer = nullptr;
}

void EmptyRing(Ring& ring) {
    ring.head = ring.tail = 0;
    ring.full = false;
    ring.empty = true;
}

// A full ring refuses the new byte and keeps the older ones.
bool RingPut(Ring& ring, std::uint8_t byte) {
    if (ring.full) return false;
    assert(ring.buffer != nullptr);
    ring.head = Next(ring, ring.head);
    ring.buffer[ring.head] = byte;
    ring.full = ring.head == ring.tail;
    ring.empty = false;
    return true;
}

bool RingTake(Ring& ring, std::uint8_t& byte) {
    // Cleared before the empty test: after a take a slot is free, and an empty ring is not full
    // anyway.
    ring.full = false;
    if (ring.empty) return false;
    assert(ring.buffer != nullptr);
    ring.tail = Next(ring, ring.tail);
    byte = ring.buffer[ring.tail];
    ring.empty = ring.tail == ring.head;
    return true;
}

std::uint16_t RingFree(const Ring& ring) {
    assert(ring.head < ring.size && ring.tail < ring.size);
    if (ring.full) return 0;
    if (ring.empty) return ring.size;
    // With size 4, tail 3 and head 1 the data wraps: 4 - 3 + 1 = 2 held, 2 free.
    const std::uint16_t held = ring.head >= ring.tail ? static_cast<std::uint16_t>(ring.head - ring.tail)
                                                      : static_cast<std::uint16_t>(ring.size - ring.tail + ring.head);
    return static_cast<std::uint16_t>(ring.size - held);
}
