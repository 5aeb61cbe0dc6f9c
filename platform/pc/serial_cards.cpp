/*
 * Turns each COM port's setting into a base address and an IRQ, and puts an emulated serial chip
 * there. ReadCardJumpers starts from the port's standard pair and lets the options override it;
 * WithoutCardJumpers returns the same value with those options taken out. BootSerialCards installs
 * and connects the chips, and ShutdownSerialCards removes them.
 */
#include "platform/pc/serial_cards.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "platform/base/ascii_case.h"
#include "platform/base/table_checks.h"
#include "platform/dos/exit_procedures.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/uart8250.h"

namespace {
// Indexed by COM number minus one. COM1 and COM3 share IRQ 4, COM2 and COM4 share IRQ 3; only the
// addresses have to differ.
constexpr auto standardJumpers = std::to_array<CardJumpers>({{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}});
static_assert(standardJumpers.size() == comPortCount, "one card for each COM port");
static_assert(KeysUnique(standardJumpers, [](const CardJumpers& j) { return j.base; }), "each card at its own address");

constexpr std::string_view baseKey = "io=";
constexpr std::string_view irqKey = "irq=";
constexpr std::uint8_t lowestCardIrq = 3;
constexpr std::uint8_t highestCardIrq = 15;
constexpr std::uint32_t highestBase = 0x10000 - 8;  // the chip's eight ports stay on the bus

bool StartsWithKey(std::string_view option, std::string_view key) {
    return option.size() >= key.size() && SameIgnoringAsciiCase(option.substr(0, key.size()), key);
}

bool IsJumper(std::string_view option) { return StartsWithKey(option, baseKey) || StartsWithKey(option, irqKey); }

// The whole text must be the number: from_chars stops at the x of "0x2E8", so the end check
// rejects it. value may have changed even when this returns false.
bool ReadNumber(std::string_view text, int numberBase, std::uint32_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, numberBase);
    return error == std::errc{} && end == text.data() + text.size();
}

void ApplyJumper(std::string_view option, CardJumpers& jumpers) {
    std::uint32_t value = 0;
    if (StartsWithKey(option, baseKey)) {
        if (ReadNumber(option.substr(baseKey.size()), 16, value) && value <= highestBase)
            jumpers.base = static_cast<std::uint16_t>(value);
    } else if (StartsWithKey(option, irqKey)) {
        if (ReadNumber(option.substr(irqKey.size()), 10, value) && value >= lowestCardIrq && value <= highestCardIrq)
            jumpers.irq = static_cast<std::uint8_t>(value);
    }
}
}  // namespace

CardJumpers ReadCardJumpers(int com, const char* environmentValue) {
    CardJumpers jumpers = standardJumpers[static_cast<std::size_t>(com - 1)];
    if (environmentValue != nullptr)
        ForEachComSettingPart(environmentValue, [&](std::string_view option) { ApplyJumper(option, jumpers); });
    return jumpers;
}

std::string WithoutCardJumpers(std::string_view value) {
    std::string line;
    // A comma goes only between kept parts, so "io=2E0,/dev/ttyS1" gives "/dev/ttyS1" with none in
    // front.
    bool first = true;
    ForEachComSettingPart(value, [&](std::string_view option) {
        if (IsJumper(option)) return;
        if (!first) line += ',';
        line += option;
        first = false;
    });
    return line;
}

void BootSerialCards() {
    for (int com = 1; com <= comPortCount; ++com) {
        const std::string setting = ComSettingValue(com);
        const CardJumpers jumpers = ReadCardJumpers(com, setting.c_str());
        // A chip whose ports could not be claimed gets no line.
        if (InstallUart8250(com, jumpers.base, jumpers.irq)) ConnectUartFarSide(com, ConnectedComLines());
    }
}

void ShutdownSerialCards() {
    // RemoveUart8250 catches ProgramEnded while it flushes a line, so the remaining cards are
    // still removed.
    for (int com = 1; com <= comPortCount; ++com) RemoveUart8250(com);
}
