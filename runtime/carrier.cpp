#include "runtime/carrier.h"

#include <algorithm>

#include "comm/comm_front.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"

namespace {
// The delay looks at the line this often: a hang-up ends the door well within a second.
constexpr std::uint64_t carrierCheckMs = 10;
}  // namespace

void CarrierDropped() {
    SetDoorEnding("carrier lost");
    StandardWriteLine();
    StandardWriteLine("Carrier Dropped, returning to BBS.");
    door.carrierLost = true;
    EndProgram(0);
}

void CheckCarrier() {
    if (!door.localMode && !CommCarrier()) CarrierDropped();
}

void DelayWatchingCarrier(std::uint16_t milliseconds) {
    const std::uint64_t until = MonotonicMs() + milliseconds;
    for (std::uint64_t now = MonotonicMs(); now < until; now = MonotonicMs()) {
        CheckCarrier();
        DelayMs(static_cast<std::uint16_t>(std::min(until - now, carrierCheckMs)));
    }
    CheckCarrier();
}
