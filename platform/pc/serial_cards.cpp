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

// The card's connector to its COM port's host line. Until the line answered the card's DTR the
// connector is a cable to nothing: no byte, no carrier, no clear to send.
struct ComLinePlug : UartFarSide {
    int com = 0;
    std::int32_t speed = 0;
    bool answered = false;  // the line came up for this card
    const std::uint64_t* changes = nullptr;
    std::uint64_t linesAt = 0;
    bool linesKnown = false;
    ModemLines lines{};

    int ReadByte() override {
        std::uint8_t byte = 0;
        return answered && ComLines().readByte(com, byte) ? byte : -1;
    }
    bool WriteByte(std::uint8_t byte) override {
        if (!Carrier()) return true;  // nobody is there to take it: it is lost
        return ComLines().writeByte(com, byte);
    }
    bool Carrier() override { return answered && Lines().carrier; }
    bool ClearToSend() override { return answered && Lines().clearToSend; }
    ModemLines SampleModemLines() override { return answered ? Lines() : ModemLines{false, false}; }

    // The line's carrier and room, asked at every read of the modem status register and every
    // byte sent: asked of the line again only when its change count moved.
    ModemLines Lines() {
        if (!linesKnown || *changes != linesAt) {
            linesAt = *changes;
            const ComLineState state = ComLines().state(com);
            lines = {state.carrier, state.room};
            linesKnown = true;
        }
        return lines;
    }
    void SetSpeed(std::int32_t bitsPerSecond) override {
        speed = bitsPerSecond;
        if (answered) ComLines().setSpeed(com, bitsPerSecond);
    }
    void SetTerminalReady(bool ready) override {
        if (!ready) {
            if (answered) ComLines().hangUp(com);  // closed as ever at the end
            return;
        }
        if (!OpenComLine(com)) return;
        answered = true;
        changes = ComLines().changes(com);
        linesKnown = false;
        ComLines().setSpeed(com, speed);
    }
};
std::array<ComLinePlug, comPortCount> plugs;
}  // namespace

CardJumpers ReadCardJumpers(int com, const char* environmentValue) {
    CardJumpers jumpers = standardJumpers[static_cast<std::size_t>(com - 1)];
    if (environmentValue != nullptr)
        ForEachComSettingPart(environmentValue, [&](std::string_view option) { ApplyJumper(option, jumpers); });
    return jumpers;
}

std::string WithoutCardJumpers(std::string_view value) {
    std::string line;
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
        ComLinePlug& plug = plugs[static_cast<std::size_t>(com - 1)];
        plug = ComLinePlug{};
        plug.com = com;
        if (InstallUart8250(com, jumpers.base, jumpers.irq)) ConnectUartFarSide(com, &plug);
    }
}

void ShutdownSerialCards() {
    for (int com = 1; com <= comPortCount; ++com) {
        RemoveUart8250(com);
        ComLinePlug& plug = plugs[static_cast<std::size_t>(com - 1)];
        if (!plug.answered) continue;
        plug.answered = false;
        // The wire still carries what the program sent before it ended. A signal or the test
        // clock's deadline only cuts this short: the program has ended already.
        try {
            FlushComLine(com);
        } catch (const ProgramEnded&) {
        }
    }
}
