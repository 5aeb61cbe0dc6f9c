#pragma once
// The door ends with the process that started it (the board), as on a hang-up: a door left
// serving a caller after its board died holds the node and the caller's connection until the time
// runs out. TOLVANE_END_WITH_BOARD=off keeps it running, for boards that start doors through a
// wrapper that exits.
#include <sys/types.h>

// parentAtStart: the parent as the process found it first. Call once the machine takes signals.
void WatchParent(pid_t parentAtStart);
