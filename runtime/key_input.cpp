#include "runtime/key_input.h"

#include "comm/comm_front.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/machine_steps.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/status_line.h"

namespace {
constexpr int statusPollInterval = 1000;
constexpr std::uint16_t keyPauseMs = 20;  // lets the rest of an escape sequence arrive

constexpr std::uint8_t ctrlA = 1, ctrlN = 14, esc = 27;

// A remote character that arrived in the same poll as a local key; it is the next key read.
std::uint8_t heldRemoteKey = 0;

// The filter set of GetFilteredKey: control codes other than backspace, tab and carriage return,
// and everything from DEL up.
constexpr bool Filtered(std::uint8_t c) {
    return (c >= 1 && c <= 7) || c == 10 || c == 11 || c == 12 || (c >= 14 && c <= 31) || c >= 127;
}

std::uint8_t CursorCode(std::uint8_t letter) {
    switch (letter) {
        case 'A': return 5;   // up: Ctrl-E
        case 'B': return 24;  // down: Ctrl-X
        case 'C': return 4;   // right: Ctrl-D
        case 'D': return 19;  // left: Ctrl-S
        default: return 0;
    }
}

}  // namespace

void CarrierDropped() {
    SetDoorEnding("carrier lost");
    StandardWriteLine();
    StandardWriteLine("Carrier Dropped, returning to BBS.");
    door.carrierLost = true;
    EndProgram(0);
}

bool GetRemoteChar(std::uint8_t& ch) {
    if (!CommCharWaiting()) return false;
    CommReceiveChar(ch);
    return true;
}

std::uint8_t WaitRawKey() {
    int pollCount = 0;
    for (;;) {
        std::uint8_t remoteKey = 0;
        if (!door.localMode) {
            if (!CommCarrier()) CarrierDropped();
            if (heldRemoteKey != 0) {
                remoteKey = heldRemoteKey;
                heldRemoteKey = 0;
            } else {
                GetRemoteChar(remoteKey);
            }
        }
        std::uint8_t localKey = 0;
        if (KeyAvailable()) {
            localKey = ReadKeyboard();
            // An extended key arrives as NUL and its scan code.
            if (localKey == 0 && KeyAvailable()) localKey = ReadKeyboard();
        }
        if (door.statusLineEnabled) {
            pollCount = pollCount % statusPollInterval + 1;
            if (pollCount == 1) UpdateStatusLine();
        }
        if (localKey != 0) {
            heldRemoteKey = remoteKey;  // never lose the caller's keystroke
            return localKey;
        }
        if (remoteKey != 0) return remoteKey;
        MachineIdle();
    }
}

bool KeyWaiting() {
    if (!door.localMode && (heldRemoteKey != 0 || CommCharWaiting())) return true;
    return KeyAvailable();
}

std::uint8_t GetKey() {
    for (;;) {
        std::uint8_t key = 0;
        while (key == 0) {
            if (door.pushedBackKey != 0) {
                key = static_cast<std::uint8_t>(door.pushedBackKey);
                door.pushedBackKey = 0;
                continue;
            }
            std::uint8_t k = WaitRawKey();
            if (k == ctrlN) k = ctrlA;
            DelayMs(keyPauseMs);
            if (k == esc && KeyWaiting()) {
                std::uint8_t k2 = WaitRawKey();
                if (k2 == '[') {
                    k2 = WaitRawKey();
                    if (k2 >= '1' && k2 <= '9' && KeyWaiting()) k2 = WaitRawKey();
                    key = CursorCode(k2);  // anything else drops the whole sequence
                } else {
                    key = esc;
                    door.pushedBackKey = static_cast<char>(k2);
                }
            } else {
                key = k;
            }
        }
        if (key != ctrlA) return key;  // a typed Ctrl-A or Ctrl-N is swallowed
    }
}

std::uint8_t GetFilteredKey() {
    const std::uint8_t key = GetKey();
    return Filtered(key) ? '.' : key;
}

void ResetKeyInput() { heldRemoteKey = 0; }
