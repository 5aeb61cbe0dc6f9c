#pragma once
// The resident FOSSIL driver of the emulated PC: INT 14h over the COM lines, FOSSIL port 0 being
// COM1. Functions 00h-05h, 08h and 09h; signature 0x1954. Its function and status names are its
// own, on purpose: the program (comm/fossil.cpp) has its own for the same interface, as a DOS
// program and a BIOS never share a header.
void BootFossilDriver();
// Uninstalls the driver. The lines stay with their owner, the machine's devices.
void ShutdownFossilDriver();
