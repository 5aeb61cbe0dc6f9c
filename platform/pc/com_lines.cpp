#include "platform/pc/com_lines.h"

#include <string>

#include "platform/dos/host_notes.h"
#include "platform/dos/text_screen.h"
#include "platform/pc/machine.h"

const ComLineService* com_lines_detail::connected = nullptr;

namespace {
using com_lines_detail::connected;

// Why a port has no line: on the local screen, as a BIOS would say it, and in the log, which
// would otherwise tell only of the carrier lost after it.
void ReportNoLine(const std::string& problem) {
    StandardWriteLine(problem);
    PostHostNote(problem);
}
}  // namespace

void ConnectComLines(const ComLineService* service) { connected = service; }
bool ComLinesConnected() { return connected != nullptr; }
const ComLineService* ConnectedComLines() { return connected; }

bool OpenComLine(const ComLineService& lines, int com) {
    ComLineOpening opening = lines.open(com);
    while (opening == ComLineOpening::pending && MachineWaitStep()) opening = lines.open(com);
    if (opening == ComLineOpening::failed) ReportNoLine(lines.problem(com));
    // Still pending: a signal cut the wait; the line closes with the machine.
    return opening == ComLineOpening::up;
}

bool OpenComLine(int com) {
    if (connected != nullptr) return OpenComLine(*connected, com);
    ReportNoLine(NoLineProblem(com));
    return false;
}

bool WaitForComLineRoom(int com) {
    while (connected->room(com) == 0) {
        if (!connected->carrier(com) || !MachineWaitStep()) return false;
    }
    return connected->carrier(com);
}

bool FlushComLine(const ComLineService& lines, int com) {
    while (!lines.outputEmpty(com)) {
        if (!lines.carrier(com) || !MachineWaitStep()) return false;
    }
    return lines.carrier(com);
}

bool FlushComLine(int com) { return FlushComLine(*connected, com); }
