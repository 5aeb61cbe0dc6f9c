#pragma once
// The I/O port bus of the PC: cards claim address ranges and answer the processor's IN and OUT
// (platform/dos/ports.h) there. An address no card decodes reads 0xFF (the floating data bus) and
// ignores writes. Every access is a point at which the machine advances.
#include <cstdint>

// A card's decoder. offset counts from the first address of the range it claimed.
struct IoPortDevice {
    std::uint8_t (*read)(void* context, std::uint16_t offset);
    void (*write)(void* context, std::uint16_t offset, std::uint8_t value);
    void* context;
};

// Claims ports first .. first + count - 1. Two cards jumpered onto the same addresses would fight
// on the bus; here the second one is refused (false) and stays off the bus.
bool ClaimIoPorts(std::uint16_t first, std::uint16_t count, IoPortDevice device);
void ReleaseIoPorts(std::uint16_t first);

// Power-on: no card on the bus; connects the bus to the processor's port instructions.
void ResetIoPorts();
