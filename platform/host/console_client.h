#pragma once
// The sysop's side of the node sockets (platform/host/console_server.h), run instead of the door:
//   tolvane --sysop [NODE]  attaches this terminal to the door on NODE: its local screen drawn
//                           here as its controlling terminal would draw it (the same sysop
//                           terminal), its sound, and the keys typed here on its keyboard;
//                           Ctrl-] detaches. Without NODE: the only running door, or the one
//                           whose caller is paging, else the desk: every door listed live, a
//                           page rung and highlighted, a node attached by its number or Enter,
//                           Ctrl-] back to the desk, q to leave.
//   tolvane --nodes         lists the running doors.
#include <optional>

#include "platform/host/console_protocol.h"

bool IsConsoleCommand(int argc, char** argv);
// Does it; the exit code: 0 done (detached, the door ended, or the desk left), 1 no such door or
// no terminal, 2 a bad argument.
int RunConsoleCommand(int argc, char** argv);

// A console's greeting on a connection to a door: the hello, then the door's first answer (or
// nothing when it said nothing in time). A door that refuses a console may have answered and
// closed before the hello went out; its answer is read all the same.
std::optional<ConsoleFrame> GreetDoor(int fd, ConsolePurpose purpose, ConsoleFrameReader& reader);
