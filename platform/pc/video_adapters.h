#pragma once
// For tests: the PC booted with an older display adapter, whose video BIOS and equipment word
// answer as that adapter's would. The machine's reset puts the VGA back; the program itself never
// includes this header.
enum class DisplayAdapter { mda, cga, egaMono, vga };

void BootVideoBiosOf(DisplayAdapter adapter);
