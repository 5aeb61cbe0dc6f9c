#pragma once
// The Linux process that runs the emulated PC: boots the machine with the program's parameters,
// plugs in the host's devices (the COM lines, the sysop's terminal), and takes them out again.
void HostBoot(int argc, char** argv);
void HostShutdown();
