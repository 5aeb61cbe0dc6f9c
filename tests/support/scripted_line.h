#pragma once
// A far side for a COM card in tests: scripted bytes from the caller, a record of what the chip
// sent and of every speed it set, and modem lines the test sets (carrier can drop at a time of the
// program clock). Plugged into a card's chip as that port's line of a line service of its own.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

struct ScriptedLine {
    std::deque<std::uint8_t> incoming;
    std::string sent;
    std::vector<std::int32_t> speeds;
    bool carrier = true;
    bool clearToSend = true;
    std::size_t room = ~std::size_t{0};  // bytes it still takes before refusing
    std::uint64_t carrierLostAtMs = ~0ull;
    std::uint64_t blockedUntilMs = 0;  // takes no bytes before then
    void (*taken)() = nullptr;  // told of each byte it took, as it takes it

    ScriptedLine() = default;
    ScriptedLine(const ScriptedLine&) = default;
    ScriptedLine& operator=(const ScriptedLine&) = default;
    ~ScriptedLine();  // unplugged: a chip it was plugged into has nothing plugged in from then on

    void Deliver(std::string_view bytes);

    int ReadByte();  // -1: none
    bool WriteByte(std::uint8_t byte);  // false: no room now, the chip tries again later
    bool Carrier();
    bool ClearToSend();
    void SetSpeed(std::int32_t bitsPerSecond);
};

// COM com's chip (1..4) plugged into the line; nullptr: nothing plugged in.
void ConnectUartFarSide(int com, ScriptedLine* line);

// Runs the machine's idle point until done() or maxSteps steps (each a virtual millisecond).
template <typename Done>
bool IdleUntil(Done done, int maxSteps = 10'000) {
    for (int step = 0; step < maxSteps; ++step) {
        if (done()) return true;
        MachineIdle();
    }
    return done();
}
