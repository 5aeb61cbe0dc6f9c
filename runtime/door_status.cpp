/*
 * Holds one status record and publishes it whole after a change, with node and caller taken afresh
 * from the door's record. The ending is kept apart until PublishDoorEnding settles it and sends
 * the last status.
 */
#include "runtime/door_status.h"

#include <string>

#include "platform/base/host_text.h"
#include "platform/dos/program_status.h"
#include "runtime/door_state.h"

namespace {
ProgramStatus status;
std::string ending;
std::string errorReport;

void Publish() {
    status.node = door.nodeNumber;
    // As the status line shows the names, in the host's letters: consoles, the node list and a page
    // command's TOLVANE_CALLER take it from here.
    status.caller = HostText(door.userFirstName.str() + " " + door.userLastName.str());
    PublishProgramStatus(status);
}
}  // namespace

void PublishDoorActivity(std::string_view activity) {
    status.activity = activity;
    Publish();
}

void PublishPageRinging(bool ringing) {
    // Counts the step from silent to ringing: two calls with true in a row begin one page.
    if (ringing && !status.paging) ++status.pagesBegun;
    status.paging = ringing;
    Publish();
}

void PublishPageOver(PageAnswer answer) {
    status.paging = false;
    status.pageAnswer = answer;
    Publish();
}

void PublishMinutesLeft(int minutes) {
    // An unchanged number publishes nothing, so a new node or caller waits for another call.
    if (minutes == status.minutesLeft) return;
    status.minutesLeft = minutes;
    Publish();
}

void SetDoorEnding(std::string_view how) {
    if (ending.empty()) ending = how;
}

void NoteErrorReport(std::string_view report) { errorReport = report; }

std::string_view PublishDoorEnding() {
    // The fallback is stored, so a second call returns the same words. The view returned points
    // into this string and holds until ResetDoorStatus clears it.
    if (ending.empty()) {
        const int signal = ProgramEndingSignal();
        ending = signal != 0 ? "signal " + std::to_string(signal) : !errorReport.empty() ? errorReport : "ended";
    }
    status.ending = ending;
    // The door may end in the middle of a page; the last status must not show it ringing.
    status.paging = false;
    status.activity = "ending";
    Publish();
    return ending;
}

void ResetDoorStatus() {
    status = ProgramStatus{};
    ending.clear();
    errorReport.clear();
}
