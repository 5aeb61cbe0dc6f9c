/*
 * Reports that no sysop terminal opens or is active; closing does nothing.
 */
#include "platform/sysop_terminal.h"

bool SysopTerminalOpen() { return false; }
void SysopTerminalClose() {}
bool SysopTerminalActive() { return false; }
