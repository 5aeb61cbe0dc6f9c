#pragma once
// The Linux process that runs the emulated PC, and the one place that wires it: every seam between
// the layers is connected here, in the order the parts need one another, and taken out again in
// the reverse order.
//
//   before boot  the COM lines described in words (a set-up check reads them without a machine)
//   HostBoot     1. the process: signals, job control
//                2. under the machine: the host's lines on the COM ports, the host's pump and wait
//                3. the machine: power-on with the program's parameters (its steps, BIOS, cards)
//                4. around the program: parent watch, sysop's terminal and keyboard, standard
//                   error, trace, consoles, page command
//   HostShutdown the same parts the other way round
//   ConsoleBoot  a console that draws a door running elsewhere (--sysop): the process's signals,
//                the host's pump and wait, the machine and the sysop's terminal; no lines
void ConnectBeforeBoot();
void HostBoot(int argc, char** argv);
void HostShutdown();
// False when there is no terminal to draw on (the machine is shut down again then).
bool ConsoleBoot(char* program);
void ConsoleShutdown();
