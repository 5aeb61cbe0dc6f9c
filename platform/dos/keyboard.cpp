#include "platform/dos/keyboard.h"


#include "platform/base/control_codes.h"
#include "platform/dos/clock.h"
#include "platform/dos/machine_steps.h"
#include "platform/dos/power_on.h"
#include "platform/dos/text_screen.h"
#include <deque>
#include <string>
#include <utility>

namespace {
struct QueuedKey {
    std::uint64_t atMs;
    std::uint8_t ascii;
    std::uint8_t scanCode;
    bool extended;
    KeyOrigin origin = KeyOrigin::console;
};
std::deque<QueuedKey> queue;
KeyOrigin pushOrigin = KeyOrigin::console;
ExtendedKeyFilter extendedFilter = nullptr;
KeyOrigin filteredOrigin = KeyOrigin::console;
bool scanCodePending = false;
std::uint8_t pendingScanCode = 0;
constexpr std::size_t queueCapacity = 4096;
std::string missingReason;  // empty: there is a keyboard
using keyboard_detail::keyWaiting;

// After every change of the queue or the pending scan code.
void NoteWaiting() { keyWaiting = scanCodePending || !queue.empty(); }

// A key is due when the program clock reaches it; a due key the filter takes leaves the queue.
bool FrontReady() {
    while (!queue.empty() && queue.front().atMs <= MonotonicMs()) {
        const QueuedKey& front = queue.front();
        if (!front.extended || extendedFilter == nullptr) return true;
        filteredOrigin = front.origin;
        if (!extendedFilter(front.scanCode)) return true;
        queue.pop_front();
        NoteWaiting();
    }
    return false;
}

void Push(QueuedKey key) {
    if (queue.size() >= queueCapacity) return;  // as a full BIOS buffer: the key is lost
    key.origin = pushOrigin;
    // Keep the queue in time order so a scripted key never overtakes an earlier one.
    auto it = queue.end();
    while (it != queue.begin() && std::prev(it)->atMs > key.atMs) --it;
    queue.insert(it, key);
    NoteWaiting();
}
}  // namespace

bool keyboard_detail::keyWaiting = false;

bool keyboard_detail::KeyAvailableWaiting() {
    if (scanCodePending) return true;
    if (FrontReady()) return true;
    MachinePump();
    return FrontReady();
}

bool keyboard_detail::KeyDue() { return FrontReady(); }

std::uint8_t ReadKeyboard() {
    if (scanCodePending) {
        scanCodePending = false;
        NoteWaiting();
        return pendingScanCode;
    }
    while (!KeyAvailable()) MachineIdle();
    const QueuedKey key = queue.front();
    queue.pop_front();
    if (key.extended) {
        scanCodePending = true;
        pendingScanCode = key.scanCode;
    }
    NoteWaiting();
    return key.extended ? 0 : key.ascii;
}

std::string StandardReadLine() {
    std::string line;
    for (;;) {
        const std::uint8_t c = ReadKeyboard();
        if (c == 0) {
            ReadKeyboard();  // an extended key has no place in a typed line
            continue;
        }
        if (c == ascii::carriageReturn) break;
        if (c == ascii::backspace) {
            if (!line.empty()) {
                line.pop_back();
                StandardWrite("\b \b");
            }
            continue;
        }
        if (line.size() < standardInputCapacity && c >= 32) {
            line.push_back(static_cast<char>(c));
            StandardWriteChar(c);
        }
    }
    StandardWriteLine();
    return line;
}

namespace {
// A NUL is the lead byte of an extended key, so a typed Ctrl-@ is queued as the PC queues it:
// NUL and scan code 3.
constexpr std::uint8_t ctrlAtScanCode = 3;
QueuedKey Key(std::uint64_t atMs, std::uint8_t ascii) {
    return ascii == 0 ? QueuedKey{atMs, 0, ctrlAtScanCode, true} : QueuedKey{atMs, ascii, 0, false};
}
}  // namespace

void KeyboardPush(std::uint8_t ascii) { Push(Key(MonotonicMs(), ascii)); }
void KeyboardPushExtended(std::uint8_t scanCode) { Push({MonotonicMs(), 0, scanCode, true}); }
void KeyboardPushText(std::string_view text) {
    for (char c : text) KeyboardPush(static_cast<std::uint8_t>(c));
}
void KeyboardPushAt(std::uint64_t atMs, std::uint8_t ascii) { Push(Key(atMs, ascii)); }
void KeyboardPushTextAt(std::uint64_t atMs, std::string_view text) {
    for (char c : text) KeyboardPushAt(atMs, static_cast<std::uint8_t>(c));
}
void KeyboardPushExtendedAt(std::uint64_t atMs, std::uint8_t scanCode) { Push({atMs, 0, scanCode, true}); }
std::size_t KeyboardQueued() { return queue.size() + (scanCodePending ? 1 : 0); }

void SetKeyOrigin(KeyOrigin origin) { pushOrigin = origin; }
KeyOrigin NextKeyOrigin() { return FrontReady() ? queue.front().origin : KeyOrigin::console; }
void SetExtendedKeyFilter(ExtendedKeyFilter filter) { extendedFilter = filter; }
KeyOrigin FilteredKeyOrigin() { return filteredOrigin; }

bool KeyboardPresent() { return missingReason.empty(); }
const std::string& KeyboardMissingReason() { return missingReason; }
void SetKeyboardMissing(std::string reason) { missingReason = std::move(reason); }

void ResetKeyboard() {
    missingReason.clear();
    queue.clear();
    scanCodePending = false;
    NoteWaiting();
    pushOrigin = KeyOrigin::console;
    extendedFilter = nullptr;
    filteredOrigin = KeyOrigin::console;
}
