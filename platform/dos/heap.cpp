/*
 * Wraps malloc and free with a count of live blocks and a switch that makes allocation fail.
 */
#include "platform/dos/heap.h"
#include "platform/dos/power_on.h"

#include <cstdlib>

namespace {
bool failing = false;
std::size_t blocksInUse = 0;
}  // namespace

void* HeapAllocate(std::size_t bytes) {
    if (failing || bytes == 0) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr) ++blocksInUse;
    return block;
}

void HeapFree(void* block) {
    if (block == nullptr) return;
    std::free(block);
    --blocksInUse;
}

void SetHeapFailure(bool fail) { failing = fail; }
std::size_t HeapBlocksInUse() { return blocksInUse; }
// The count stays, since blocks still held will be subtracted when they are freed.
void ResetHeap() { failing = false; }
