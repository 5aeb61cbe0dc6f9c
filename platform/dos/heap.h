#pragma once
// Heap blocks of the program (the serial rings). Tests can make allocation fail.
#include <cstddef>

void* HeapAllocate(std::size_t bytes);  // nullptr when the heap is exhausted
void HeapFree(void* block);
void SetHeapFailure(bool fail);
std::size_t HeapBlocksInUse();
