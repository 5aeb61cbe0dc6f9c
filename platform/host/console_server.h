#pragma once
// The door's local screen and keyboard offered to the sysop's consoles on its node socket
// (platform/host/run_directory.h): one more way to be the local screen and keyboard, beside the
// controlling terminal. An attached console is sent the screen (the cells that changed, at most
// once per redraw interval), the program's status and its sound, and its keys reach the local
// keyboard. A host device: one listening descriptor in the machine's poll, opened once the
// program has published its node.
//
// Nothing a console sends is trusted: the door checks each one's credentials, bounds what it
// reads and queues, and drops a console that breaks the protocol; one that stops reading misses
// updates and gets a fresh full screen when it reads again.
#include <string>

void ConsoleServerStart();
// The lowest node with no live door's socket, whose socket this door then holds; 0 for none (the
// DOS side's node claimer, connected by the boot file while the server runs).
int ClaimConsoleNode();
// At the end: each attached console gets the last screen and how the program ended (its
// published ending), within a bounded time; the socket is removed.
void ConsoleServerStop();

// Who typed at the console whose key reached the door's keyboard last ("" for none yet).
const std::string& LastTypingConsole();
