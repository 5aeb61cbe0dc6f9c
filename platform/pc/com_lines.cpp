#include "platform/pc/com_lines.h"

#include <cstdlib>

#include "platform/dos/text_screen.h"

namespace {
// Nothing plugged in: a port that never answers, never receives and takes nothing.
const ComLineService nothingAttached{
    [](int) { return false; },
    [](int com) { return NoLineProblem(com); },
    [](int) {},
    [](int) {},
    [](int) { return false; },
    [](int) -> std::size_t { return 0; },
    [](int, std::uint8_t&) { return false; },
    [](int) -> std::size_t { return 0; },
    [](int) { return true; },
    [](int, std::uint8_t) { return false; },
    [](int) {},
    [](int) { return false; },
    [](int) { return false; },
    [](int, long) {},
    [](int) { return ComLineState{}; },
};
ComLineService connected = nothingAttached;
}  // namespace

void ConnectComLines(const ComLineService& service) { connected = service; }
void DisconnectComLines() { connected = nothingAttached; }
const ComLineService& ComLines() { return connected; }

bool OpenComLine(int com) {
    if (connected.open(com)) return true;
    StandardWriteLine(connected.problem(com));
    return false;
}

