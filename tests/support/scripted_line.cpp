/*
 * Lets a test play the far side of a COM port's chip. The service callbacks receive a port number,
 * look it up in a shared table of plugged lines and pass the request to the test's own object. An
 * empty slot reads as no carrier, no data and no room, so a line may vanish while the chip still
 * holds the service.
 */
#include "support/scripted_line.h"

#include <array>

#include "platform/dos/clock.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/uart8250.h"

namespace {
std::array<ScriptedLine*, comPortCount> plugged{};

ScriptedLine* On(int com) { return com >= 1 && com <= comPortCount ? plugged[static_cast<std::size_t>(com - 1)] : nullptr; }

// The lines as a chip's far side: a scripted line opens at once and never hangs up.
constexpr ComLineService scriptedLines{
    .open = [](int com) { return On(com) != nullptr ? ComLineOpening::up : ComLineOpening::failed; },
    .problem = [](int com) { return "COM" + std::to_string(com) + " has no scripted line"; },
    .close = [](int) {},
    .hangUp = [](int) {},
    .carrier = [](int com) { return On(com) != nullptr && On(com)->Carrier(); },
    .received = [](int com) { return On(com) != nullptr ? On(com)->incoming.size() : std::size_t{0}; },
    .readByte =
        [](int com, std::uint8_t& byte) {
            // An int keeps byte 255 apart from -1, which means no data; when the answer is false,
            // byte is left untouched.
            const int next = On(com) != nullptr ? On(com)->ReadByte() : -1;
            if (next >= 0) byte = static_cast<std::uint8_t>(next);
            return next >= 0;
        },
    .room = [](int com) { return On(com) != nullptr && On(com)->ClearToSend() ? std::size_t{1} : std::size_t{0}; },
    .outputEmpty = [](int) { return true; },
    .writeByte = [](int com, std::uint8_t byte) { return On(com) != nullptr && On(com)->WriteByte(byte); },
    .purgeOutput = [](int) {},
    .setSpeed =
        [](int com, long bitsPerSecond) {
            if (On(com) != nullptr) On(com)->SetSpeed(static_cast<std::int32_t>(bitsPerSecond));
        },
    .state =
        [](int com) {
            ScriptedLine* line = On(com);
            if (line == nullptr) return ComLineState{};
            return ComLineState{.carrier = line->Carrier(), .dataWaiting = !line->incoming.empty(),
                                .room = line->ClearToSend(), .outputEmpty = true};
        },
    .changes = nullptr,  // the test changes the line at will: sampled every time
    .output = nullptr,
};
}  // namespace

// Unplugging an empty slot returns before the table is indexed. The slot is filled before the
// service is handed over, so callbacks find the line from the first call.
void ConnectUartFarSide(int com, ScriptedLine* line) {
    if (On(com) == nullptr && line == nullptr) return;
    plugged[static_cast<std::size_t>(com - 1)] = line;
    ConnectUartFarSide(com, line != nullptr ? &scriptedLines : nullptr);
}

// Goes through the whole table because one line may be plugged into several ports. Slots hold
// addresses, so a copy of a line is not plugged in.
ScriptedLine::~ScriptedLine() {
    for (ScriptedLine*& line : plugged)
        if (line == this) line = nullptr;
}

void ScriptedLine::Deliver(std::string_view bytes) {
    for (char c : bytes) incoming.push_back(static_cast<std::uint8_t>(c));
}

int ScriptedLine::ReadByte() {
    if (incoming.empty()) return -1;
    const std::uint8_t byte = incoming.front();
    incoming.pop_front();
    return byte;
}

bool ScriptedLine::WriteByte(std::uint8_t byte) {
    // A refusal changes nothing, so the same byte can be offered again; with room at 2, the third
    // byte is refused.
    if (room == 0 || MonotonicMs() < blockedUntilMs) return false;
    --room;
    sent.push_back(static_cast<char>(byte));
    // Runs after sent has grown, so the callback finds the byte already recorded.
    if (taken != nullptr) taken();
    return true;
}

bool ScriptedLine::Carrier() { return carrier && MonotonicMs() < carrierLostAtMs; }
bool ScriptedLine::ClearToSend() { return clearToSend; }
void ScriptedLine::SetSpeed(std::int32_t bitsPerSecond) { speeds.push_back(bitsPerSecond); }
