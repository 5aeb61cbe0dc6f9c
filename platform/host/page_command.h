#pragma once
// TOLVANE_PAGE_COMMAND: the page reaching a sysop who is not watching. When the program's page
// begins, when it is answered and when it is over unanswered, the command is run with /bin/sh -c,
// in a session of its own, with TOLVANE_EVENT (page, answered, unanswered), TOLVANE_NODE,
// TOLVANE_CALLER, TOLVANE_RUN_DIR and, once answered, TOLVANE_ANSWERED_BY ("the local keyboard",
// "console of USER") in its environment (the caller's name never enters the command's text). One
// run at a time: an event that comes while the last runs waits for its end. The door never waits
// for it: its output lines are reported to the program (the log) as they come, it is reaped at
// the idle point, and one that hangs is left behind.
void PageCommandStart();
void PageCommandStop();
