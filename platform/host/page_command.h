#pragma once
// TOLVANE_PAGE_COMMAND: the page reaching a sysop who is not watching. When the program's page
// begins, the command is run with /bin/sh -c, in a session of its own, with TOLVANE_NODE,
// TOLVANE_CALLER and TOLVANE_RUN_DIR in its environment (the caller's name never enters the
// command's text). The door never waits for it: its output lines are reported to the program
// (the log) as they come, it is reaped at the idle point, and one that hangs is left behind.
void PageCommandStart();
void PageCommandStop();
