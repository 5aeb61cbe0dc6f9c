#include "runtime/key_input.h"

#include "comm/comm_front.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/machine_steps.h"
#include "platform/dos/text_screen.h"
#include "runtime/carrier.h"
#include "runtime/door_state.h"
#include "runtime/status_line.h"
#include "runtime/sysop_keys.h"

std::uint8_t key_input_detail::heldRemoteKey = 0;
using key_input_detail::heldRemoteKey;

namespace {
constexpr int statusPollInterval = 1000;
constexpr std::uint16_t keyPauseMs = 20;  // lets the rest of an escape sequence arrive

constexpr std::uint8_t ctrlA = 1, ctrlN = 14, esc = 27, lineFeed = 10, carriageReturn = 13;
constexpr std::uint8_t controlSequenceIntroducer = '[';
constexpr std::uint8_t singleShiftThree = 'O';  // ESC O: cursor and F1..F4 keys of some terminals
constexpr int controlSequenceMaxBytes = 16;

// The caller's last character was a carriage return: a line feed right behind it belongs to the
// same line end (a raw line from a terminal that sends CR LF) and is no key.
bool remoteAfterCarriageReturn = false;
// Where the last key WaitRawKey returned came from.
bool lastKeyFromCaller = false;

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

// The caller's character as a key: 0 for the line feed of a CR LF.
std::uint8_t RemoteKey(std::uint8_t c) {
    if (c == 0) return 0;
    const bool lineEndTail = c == lineFeed && remoteAfterCarriageReturn;
    remoteAfterCarriageReturn = c == carriageReturn;
    return lineEndTail ? 0 : c;
}

// The next remote key, if one has arrived.
std::uint8_t TakeRemoteKey() {
    if (heldRemoteKey != 0) {
        const std::uint8_t key = heldRemoteKey;
        heldRemoteKey = 0;
        return key;
    }
    std::uint8_t c = 0;
    return GetRemoteChar(c) ? RemoteKey(c) : 0;
}

// Parameter (0x30..0x3F) and intermediate (0x20..0x2F) bytes of a control sequence; any other
// byte ends it (ECMA-48).
constexpr bool InsideControlSequence(std::uint8_t c) { return c >= 0x20 && c <= 0x3F; }

// After ESC [: the sequence is taken whole, so that a key with parameters (a modified cursor key
// ESC [ 1 ; 5 C, Delete ESC [ 3 ~) leaves no tail behind. A cursor key decodes as the plain key,
// whatever its parameters; anything else gives no key. The byte after "[" is waited for; later
// ones only while they are there.
std::uint8_t ControlSequenceKey() {
    std::uint8_t c = WaitRawKey();
    for (int taken = 1; InsideControlSequence(c) && taken < controlSequenceMaxBytes && KeyWaiting(); ++taken)
        c = WaitRawKey();
    return InsideControlSequence(c) ? 0 : CursorCode(c);
}
}  // namespace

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
            CheckCarrier();
            remoteKey = TakeRemoteKey();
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
            lastKeyFromCaller = false;
            return localKey;
        }
        if (remoteKey != 0) {
            lastKeyFromCaller = true;
            return remoteKey;
        }
        MachineIdle();
        CheckSysopChat();  // after the idle point, where the sysop's keys are carried out
    }
}

// Looking means taking: a line feed that is no key must not count as one waiting. Entered with
// a character waiting on the line and none held.
[[gnu::noinline]] bool key_input_detail::RemoteKeyTaken() {
    do heldRemoteKey = TakeRemoteKey();
    while (heldRemoteKey == 0 && CommCharWaiting());
    return heldRemoteKey != 0;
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
                const std::uint8_t k2 = WaitRawKey();
                if (k2 == controlSequenceIntroducer) {
                    key = ControlSequenceKey();  // anything but a cursor key drops the whole sequence
                } else if (k2 == singleShiftThree && KeyWaiting()) {
                    key = CursorCode(WaitRawKey());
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

std::uint8_t FilterKey(std::uint8_t key) { return Filtered(key) ? '.' : key; }

// DEL (127) and 255 (a blank that looks like none) stay filtered.
std::uint8_t FilterTextKey(std::uint8_t key) { return key >= 0x80 && key <= 0xFE ? key : FilterKey(key); }

std::uint8_t GetFilteredKey() { return FilterKey(GetKey()); }

bool LastKeyFromCaller() { return lastKeyFromCaller; }

void ResetKeyInput() {
    heldRemoteKey = 0;
    lastKeyFromCaller = false;
    remoteAfterCarriageReturn = false;
}
