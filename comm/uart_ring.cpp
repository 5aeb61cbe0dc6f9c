#include "comm/uart_ring.h"

#include <cassert>

#include "platform/dos/heap.h"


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

std::uint16_t RingFree(const Ring& ring) {
    assert(ring.head < ring.size && ring.tail < ring.size);
    if (ring.full) return 0;
    if (ring.empty) return ring.size;
    const std::uint16_t held = ring.head >= ring.tail ? static_cast<std::uint16_t>(ring.head - ring.tail)
                                                      : static_cast<std::uint16_t>(ring.size - ring.tail + ring.head);
    return static_cast<std::uint16_t>(ring.size - held);
}
