/*
 * Closes the sysop terminal and the host lines before the machine's state is reset, then connects
 * the pump, wait and inherited-line hooks to it afresh.
 */
#include "platform/host/test_machine.h"

#include "platform/dos/host_seams.h"
#include "platform/host/host_line.h"
#include "platform/host/host_pollers.h"
#include "platform/host/sysop_terminal.h"
#include "platform/pc/machine.h"

void ResetMachineForTests() {
    SysopTerminalClose();
    ConnectHostLines();
    CloseAllHostLines();
    ResetMachineState();
    DisconnectHostPollers();
    ConnectMachineHost({.pump = &PumpHostPollers, .waitUntil = &WaitForHostUntil});
    ConnectInheritedLineCheck(&CheckInheritedLine);
}
