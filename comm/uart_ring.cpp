/*
 * Gives a ring its heap buffer and takes it back, and starts it empty either way, even when the
 * heap refuses.
 */
#include "comm/uart_ring.h"

#include "platform/dos/heap.h"

bool AllocateRing(Ring& ring, std::uint16_t size) {
    ring.size = size;
    ring.buffer = static_cast<std::uint8_t*>(HeapAllocate(size));
    EmptyRing(ring);
    return ring.buffer != nullptr;
}

void FreeRing(Ring& ring) {
    HeapFree(ring.buffer);
    ring.buffer = nullptr;
    EmptyRing(ring);
}

void EmptyRing(Ring& ring) { ring.in = ring.out = ring.held = 0; }
