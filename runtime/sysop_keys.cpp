/*
 * A keyboard filter puts the sysop's scan codes into a small queue, and the program's idle work
 * later empties it and acts on them. The two halves share only the variables below, and
 * InstallSysopKeys hooks both in. Minute changes and the help act straight from the idle work,
 * while Alt-C merely leaves a request that a key wait collects through TakeSysopChat or
 * CheckSysopChat.
 */
#include "runtime/sysop_keys.h"

#include <array>
#include <string>

#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/machine_steps.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/carrier.h"
#include "runtime/status_line.h"

namespace {
constexpr std::uint16_t helpShownMs = 5000;

// Pressed and not yet carried out; more than a handful between two idle points are dropped.
std::array<std::uint8_t, 8> pending{};
std::size_t pendingCount = 0;

bool chatWaits = false;      // the flow waits where the sysop may start the chat
bool chatRequested = false;  // Alt-C pressed there, not yet taken
KeyOrigin chatOrigin = KeyOrigin::console;

bool IsSysopKey(std::uint8_t scanCode) {
    return scanCode == scan::altH || scanCode == scan::altC || scanCode == scan::altA || scanCode == scan::altT ||
           scanCode == scan::up || scanCode == scan::down || scanCode == scan::f1;
}

bool TakeSysopKey(std::uint8_t scanCode) {
    if (!IsSysopKey(scanCode)) return false;
    // Noted at the press because the queue keeps scan codes only, not where they came from.
    if (scanCode == scan::altC) chatOrigin = FilteredKeyOrigin();
    if (pendingCount < pending.size()) pending[pendingCount++] = scanCode;
    // True even when the queue is full: a dropped sysop key must still not reach the flow.
    return true;
}

void ChangeMinutes(std::int16_t minutes) {
    // Changed before MinutesLeft is asked, so the log gives the new balance: with 10 left, Alt-T
    // logs "took 5 minutes; 5 left".
    door.extraMinutes = static_cast<std::int16_t>(door.extraMinutes + minutes);
    const int step = minutes > 0 ? minutes : -minutes;
    LogEvent(std::string(minutes > 0 ? "the sysop gave " : "the sysop took ") + std::to_string(step) +
             (step == 1 ? " minute; " : " minutes; ") + std::to_string(MinutesLeft()) + " left");
    if (door.statusLineEnabled) UpdateStatusLine();  // may end the door: the time is up
}

void CarryOut(std::uint8_t scanCode) {
    switch (scanCode) {
        case scan::altH:
            LogEvent("the sysop hung up on the caller");
            SetDoorEnding("hung up by the sysop");
            HangUpOnCaller();
        case scan::altC:
            // Tested when the key is carried out, not when it is pressed; outside a wait the key
            // is used up without effect.
            if (chatWaits) chatRequested = true;
            break;
        case scan::altA: ChangeMinutes(sysopMinutesStep); break;
        case scan::altT: ChangeMinutes(-sysopMinutesStep); break;
        case scan::up: ChangeMinutes(1); break;
        case scan::down: ChangeMinutes(-1); break;
        case scan::f1: ShowOnStatusLine(sysopKeysHelp, helpShownMs); break;
        default: break;
    }
}

void ServeSysopKeys() {
    if (ProgramEnding()) return;
    KeyAvailable();  // lets the keyboard hand over a due sysop key queued behind nothing
    while (pendingCount > 0) {
        const std::uint8_t scanCode = pending[0];
        for (std::size_t i = 1; i < pendingCount; ++i) pending[i - 1] = pending[i];
        // Off the queue before it is carried out, since CarryOut may not come back; the loop also
        // serves keys that arrive meanwhile.
        --pendingCount;
        CarryOut(scanCode);
    }
}
}  // namespace

void InstallSysopKeys() {
    pendingCount = 0;
    SetExtendedKeyFilter(&TakeSysopKey);
    SetProgramIdleWork(&ServeSysopKeys);
}

void ResetSysopKeys() {
    pendingCount = 0;
    chatWaits = false;
    chatRequested = false;
}

// The flag does not count, so waits must not be nested: the end of an inner one would shut the
// outer one too.
SysopChatWait::SysopChatWait() {
    chatWaits = true;
    chatRequested = false;
}
SysopChatWait::~SysopChatWait() {
    chatWaits = false;
    chatRequested = false;
}

bool TakeSysopChat() {
    if (!chatWaits || !chatRequested) return false;
    chatRequested = false;
    LogEvent(chatOrigin == KeyOrigin::attached ? "the sysop starts the chat at an attached console"
                                               : "the sysop starts the chat at the console");
    return true;
}

KeyOrigin SysopChatOrigin() { return chatOrigin; }

void CheckSysopChat() {
    if (TakeSysopChat()) throw SysopStartsChat{};
}
