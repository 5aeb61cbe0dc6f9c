#pragma once
// `tolvane --check [switches]`: the control file and the drop file read exactly as a start reads
// them, and what they say written to standard output for the sysop: each setting, the board
// type, each drop-file field with the line it came from, the caller, the line that would serve
// the COM port, and every warning. Nothing else is opened: no line, no sysop terminal, no log,
// and the local logon asks nothing. Runs before the machine boots.

// Exit code 0 when the door would run, 1 when it would stop at set-up or could not reach its
// caller.
int RunSetUpCheck(int argc, char** argv);
