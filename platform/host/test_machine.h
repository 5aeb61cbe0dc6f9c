#pragma once
// Tests: the whole platform back to power-on: every device of the machine, a virtual clock, the
// host lines plugged in and closed, no sysop terminal.
void ResetMachineForTests();
