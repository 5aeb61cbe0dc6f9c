/*
 * Plays the UART's far side from plain fields: ReadByte drains what Deliver queued, while
 * WriteByte and SetSpeed record.
 */
#include "support/scripted_line.h"

#include "platform/dos/clock.h"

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
    // A refused byte costs no room: with room 2, the third write fails and sent keeps two.
    if (room == 0 || MonotonicMs() < blockedUntilMs) return false;
    --room;
    sent.push_back(static_cast<char>(byte));
    return true;
}

bool ScriptedLine::Carrier() { return carrier && MonotonicMs() < carrierLostAtMs; }
bool ScriptedLine::ClearToSend() { return clearToSend; }
void ScriptedLine::SetSpeed(std::int32_t bitsPerSecond) { speeds.push_back(bitsPerSecond); }
