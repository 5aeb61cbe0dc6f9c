#pragma once
// A FOSSIL driver on INT 14h for tests: records every call and the bytes sent to the caller, and
// serves scripted received bytes, optionally from a given time of the program clock.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/interrupts.h"

struct ScriptedFossil {
    std::string sent;                    // bytes of function 01h, in order
    std::vector<RegisterRecord> calls;   // every call as it arrived
    bool recordCalls = true;             // off: calls stays empty (a fuzzer polls millions of times)
    bool answerSignature = true;         // function 04h answers 0x1954
    std::uint64_t carrierLostAtMs = ~0ull;

    void Receive(std::string_view bytes);                        // available now
    void ReceiveAt(std::uint64_t atMs, std::string_view bytes);  // available from atMs
    std::size_t Pending() const;
};

// Installs a fresh driver on INT 14h and selects the FOSSIL path of the front.
ScriptedFossil& InstallScriptedFossil();
ScriptedFossil& Fossil();
