#include "platform/pc/com_lines.h"

#include <string>

#include "platform/dos/host_notes.h"
#include "platform/dos/text_screen.h"
#include "platform/pc/machine.h"

namespace {
const ComLineService* connected = nullptr;

// Why a port has no line: on the local screen, as a BIOS would say it, and in the log, which
// would otherwise tell only of the carrier lost after it.
void ReportNoLine(const std::string& problem) {
    StandardWriteLine(problem);
    PostHostNote(problem);
}
}  // namespace

void ConnectComLines(const ComLineService* service) { connected = service; }
const ComLineService& ComLines() { return *connected; }
bool ComLinesConnected() { return connected != nullptr; }

bool OpenComLine(int com) {
    if (connected == nullptr) {
        ReportNoLine(NoLineProblem(com));
        return false;
    }
    ComLineOpening opening = connected->open(com);
    while (opening == ComLineOpening::pending && MachineWaitStep()) opening = connected->open(com);
    if (opening == ComLineOpening::failed) ReportNoLine(connected->problem(com));
    // Still pending: a signal cut the wait; the line closes with the machine.
    return opening == ComLineOpening::up;
}

bool WaitForComLineRoom(int com) {
    while (connected->room(com) == 0) {
        if (!connected->carrier(com) || !MachineWaitStep()) return false;
    }
    return connected->carrier(com);
}

bool FlushComLine(int com) {
    while (!connected->outputEmpty(com)) {
        if (!connected->carrier(com) || !MachineWaitStep()) return false;
    }
    return connected->carrier(com);
}
