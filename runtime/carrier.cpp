/*
 * Ends the door when the caller's line goes dead, whether a poll finds no carrier or the sysop
 * hangs up. Both ways lead to CarrierDropped, which reports, notes the ending and leaves through
 * EndProgram. DelayWatchingCarrier sleeps in short steps with a poll before each, and in local
 * mode the poll leaves the line alone.
 */
#include "runtime/carrier.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "comm/comm_front.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos_files.h"
#include "runtime/door_log.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/setup_report.h"

namespace {
// The delay looks at the line this often: a hang-up ends the door well within a second.
constexpr std::uint64_t carrierCheckMs = 10;
// Upper case without prefix or leading zeros: 0x3F8 gives "3F8".
std::string Hex(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// A card that never answered is the reason the line went dead: the sysop learns which setting.
void ReportSilentCard() {
    const UartSilence silence = CommLineSilence();
    if (silence.kind == UartSilence::Kind::none) return;
    const std::string port = std::to_string(CommActivePort());
    // A negative answeringIrq stands for no answer on another IRQ; 0 and up is named in the
    // report.
    const std::string why = silence.kind == UartSilence::Kind::noCard ? "no card at address " + Hex(silence.base)
                            : silence.answeringIrq >= 0 ? "its card interrupts on IRQ " + std::to_string(silence.answeringIrq)
                                                        : "no interrupt on IRQ " + std::to_string(silence.irq);
    ConfigReport("COM" + port + " (address " + Hex(silence.base) + ", IRQ " + std::to_string(silence.irq) +
                     ") does not answer: " + why,
                 "PORT" + port + " in the control file must give the card's address and IRQ (the card's own: TOLVANE_COM" +
                     port + " ,io= and ,irq=)");
}
}  // namespace

void CarrierDropped() {
    ReportSilentCard();
    // An ending given earlier stays, since the first one counts.
    SetDoorEnding("carrier lost");
    StandardWriteLine();
    StandardWriteLine("Carrier Dropped, returning to BBS.");
    door.carrierLost = true;
    EndProgram(0);
}

void HangUpOnCaller() {
    if (door.lineOpened && !door.localMode) CommHangUp();
    if (!door.dropFilePath.empty()) {
        std::string directory(door.dropFilePath.view());  // ends with its separator
        // "C:\NODE\" becomes "C:\NODE"; a lone separator becomes empty and the file lands in the
        // root.
        directory.pop_back();
        const std::string path = (directory.empty() ? std::string() : HostPathForDosName(directory)) + "/hangup.now";
        std::string reason;
        // A failure is logged and no more: the call ends either way.
        if (!HostAppend(path, "", reason)) LogEvent("hangup.now not written: " + reason);
    }
    CarrierDropped();
}

void CheckCarrier() {
    if (!door.localMode && !CommCarrier()) CarrierDropped();
}

void DelayWatchingCarrier(std::uint16_t milliseconds) {
    const std::uint64_t until = MonotonicMs() + milliseconds;
    for (std::uint64_t now = MonotonicMs(); now < until; now = MonotonicMs()) {
        CheckCarrier();
        // 25 ms are slept as 10, 10 and 5; now < until keeps the subtraction from wrapping.
        DelayMs(static_cast<std::uint16_t>(std::min(until - now, carrierCheckMs)));
    }
    // Catches a loss during the last sleep, and gives a delay of 0 its one check.
    CheckCarrier();
}
