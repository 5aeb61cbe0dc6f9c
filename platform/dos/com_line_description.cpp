/*
 * Passes a question about a COM port to the connected describer; with none connected, the answer
 * carries only the problem text.
 */
#include "platform/dos/com_line_description.h"

#include "platform/dos/com_port_settings.h"
#include "platform/dos/host_seams.h"

namespace {
ComLineDescriber describer = nullptr;
}  // namespace

void ConnectComLineDescriber(ComLineDescriber newDescriber) { describer = newDescriber; }

ComLineDescription DescribeComLine(int com) {
    if (describer != nullptr) return describer(com);
    ComLineDescription none;
    none.problem = NoLineProblem(com);
    return none;
}
