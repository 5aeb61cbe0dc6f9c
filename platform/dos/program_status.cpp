/*
 * Keeps the status the program last published, with a version that lets a reader spot a change by
 * comparing two numbers; publishing an equal status leaves it alone.
 */
#include "platform/dos/program_status.h"

#include "platform/dos/host_seams.h"
#include "platform/dos/power_on.h"

namespace {
ProgramStatus published;
std::uint64_t version = 0;
int endingSignal = 0;
NodeClaimer nodeClaimer = nullptr;
}  // namespace

void PublishProgramStatus(const ProgramStatus& status) {
    if (status == published) return;
    published = status;
    ++version;
}

const ProgramStatus& PublishedProgramStatus() { return published; }
std::uint64_t ProgramStatusVersion() { return version; }

void RecordEndingSignal(int signalNumber) { endingSignal = signalNumber; }
int ProgramEndingSignal() { return endingSignal; }

void ConnectNodeClaimer(NodeClaimer claimer) { nodeClaimer = claimer; }
int ClaimFreeNode() { return nodeClaimer != nullptr ? nodeClaimer() : 0; }

void ResetProgramStatus() {
    published = ProgramStatus{};
    // Counted on, not set back to 0, so a reader that remembers an older version still notices the
    // reset.
    ++version;
    endingSignal = 0;
}
