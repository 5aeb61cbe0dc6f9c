#pragma once
// The I/O port bus of the PC: cards claim address ranges and answer the processor's IN and OUT
// (platform/dos/ports.h) there. An address no card decodes reads 0xFF (the floating data bus) and
// ignores writes. Every access is a point at which the machine advances.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// One register of a card: what the bus calls for an IN and an OUT at its port. A port access is
// the internal driver's every step, so the bus reaches the register's own handler with one
// look-up; a null handler floats (reads 0xFF, ignores writes).
struct IoPortRegister {
    std::uint8_t (*read)(void* context);
    void (*write)(void* context, std::uint8_t value);
};

// A card's decoder: one register per port of its range, in address order.
struct IoPortDevice {
    const IoPortRegister* registers;
    void* context;
};

// The registers of a card that decodes its range with one read and one write function taking
// the offset from the range's first address: each register's handler is that function with its
// offset fixed, so the decoding is done once, here, rather than at every access.
template <std::uint16_t count, auto read, auto write>
inline constexpr std::array<IoPortRegister, count> registersByOffset =
    []<std::size_t... offset>(std::index_sequence<offset...>) {
        return std::array<IoPortRegister, count>{IoPortRegister{
            [](void* context) -> std::uint8_t { return read(context, static_cast<std::uint16_t>(offset)); },
            [](void* context, std::uint8_t value) { write(context, static_cast<std::uint16_t>(offset), value); }}...};
    }(std::make_index_sequence<count>{});

// Claims ports first .. first + count - 1, device.registers holding count of them. Two cards
// jumpered onto the same addresses would fight on the bus; here the second one is refused
// (false) and stays off the bus, as is a claim beyond the bus's few hundred decodable ports.
bool ClaimIoPorts(std::uint16_t first, std::uint16_t count, IoPortDevice device);
void ReleaseIoPorts(std::uint16_t first);

// Power-on: no card on the bus; connects the bus to the processor's port instructions.
void ResetIoPorts();
