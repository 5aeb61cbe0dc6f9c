/*
 * Answers INT 14h from one shared driver and one queue of timed bytes. Receive and ReceiveAt fill
 * the queue, and Int14 serves it as the program clock reaches each time. InstallScriptedFossil
 * comes first, as it empties both and hooks the interrupt.
 */
#include "support/scripted_fossil.h"

#include <deque>

#include "comm/comm_front.h"
#include "platform/dos/clock.h"

namespace {
struct Incoming {
    std::uint64_t atMs;
    std::uint8_t byte;
};
ScriptedFossil driver;
std::deque<Incoming> incoming;

bool Carrier() { return MonotonicMs() < driver.carrierLostAtMs; }
// Looks at the front byte only: one queued for 500 ms holds back a later one queued for 100.
bool DataReady() { return !incoming.empty() && incoming.front().atMs <= MonotonicMs(); }

void Int14(RegisterRecord& r) {
    if (driver.recordCalls) driver.calls.push_back(r);
    switch (r.ah()) {
        case 0x01:
            // Without carrier the byte is dropped, yet the status still reads 0x60.
            if (Carrier()) driver.sent.push_back(static_cast<char>(r.al()));
            r.setAh(0x60);
            break;
        case 0x02:
            if (DataReady()) {
                // Sets all of AX, so AH is 0 and can't be taken for the time-out.
                r.ax = incoming.front().byte;
                incoming.pop_front();
            } else {
                r.ax = 0x8000;  // time-out
            }
            break;
        case 0x03:
            // A waiting byte with carrier up gives AX 0x6188.
            r.setAh(static_cast<std::uint8_t>(0x60 | (DataReady() ? 0x01 : 0x00)));
            r.setAl(static_cast<std::uint8_t>(0x08 | (Carrier() ? 0x80 : 0x00)));
            break;
        case 0x04:
            if (driver.answerSignature) {
                r.ax = 0x1954;
                r.bx = 0x101B;
            }
            break;
        case 0x09: break;
        default: break;
    }
}
}  // namespace

void ScriptedFossil::Receive(std::string_view bytes) { ReceiveAt(MonotonicMs(), bytes); }

void ScriptedFossil::ReceiveAt(std::uint64_t atMs, std::string_view bytes) {
    for (char c : bytes) incoming.push_back({atMs, static_cast<std::uint8_t>(c)});
}

std::size_t ScriptedFossil::Pending() const { return incoming.size(); }

ScriptedFossil& InstallScriptedFossil() {
    // Assigned in place, so references from an earlier install stay valid.
    driver = ScriptedFossil{};
    incoming.clear();
    SetSoftwareInterrupt(0x14, &Int14);
    SelectFossil();
    return driver;
}

ScriptedFossil& Fossil() { return driver; }
