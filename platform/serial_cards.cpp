/*
 * Works out the I/O base and IRQ of each COM card from standard values and the TOLVANE_COMn
 * environment variables, then installs or removes the chips. Booting reads one variable per card,
 * splits it at commas and lets each option overwrite a jumper in a copy of the standard pair. An
 * option that fails its checks leaves the value from before it in place. Cards go in by COM
 * number, so of two with the same base the lower one gets the addresses.
 */
#include "platform/serial_cards.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/uart8250.h"

namespace {
constexpr std::array<CardJumpers, uartChipCount> standardJumpers = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
static_assert(standardJumpers.size() == 4);

constexpr std::uint8_t lowestCardIrq = 3;
constexpr std::uint8_t highestCardIrq = 15;
constexpr std::uint32_t highestBase = 0x10000 - 8;  // the chip's eight ports stay on the bus

bool StartsWithKey(std::string_view option, std::string_view key) {
    if (option.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(option[i])) != key[i]) return false;
    return true;
}

// The whole text must be digits of the given base: in base 16, "2E8" gives 0x2E8, but "0x2E8"
// stops at the x and fails.
bool ReadNumber(std::string_view text, int numberBase, std::uint32_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, numberBase);
    return error == std::errc{} && end == text.data() + text.size();
}

void ApplyOption(std::string_view option, CardJumpers& jumpers) {
    std::uint32_t value = 0;
    if (StartsWithKey(option, "io=")) {
        if (ReadNumber(option.substr(3), 16, value) && value <= highestBase) jumpers.base = static_cast<std::uint16_t>(value);
    } else if (StartsWithKey(option, "irq=")) {
        if (ReadNumber(option.substr(4), 10, value) && value >= lowestCardIrq && value <= highestCardIrq)
            jumpers.irq = static_cast<std::uint8_t>(value);
    }
}
}  // namespace

CardJumpers ReadCardJumpers(int com, const char* environmentValue) {
    CardJumpers jumpers = standardJumpers[static_cast<std::size_t>(com - 1)];
    if (environmentValue == nullptr) return jumpers;
    std::string_view rest(environmentValue);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // The first piece, such as "stdio", passes through here too and changes nothing, having
        // neither key.
        ApplyOption(rest.substr(0, comma), jumpers);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return jumpers;
}

void BootSerialCards() {
    for (int com = 1; com <= uartChipCount; ++com) {
        const std::string name = "TOLVANE_COM" + std::to_string(com);
        const CardJumpers jumpers = ReadCardJumpers(com, std::getenv(name.c_str()));
        InstallUart8250(com, jumpers.base, jumpers.irq);
    }
}

void ShutdownSerialCards() {
    for (int com = 1; com <= uartChipCount; ++com) RemoveUart8250(com);
}
