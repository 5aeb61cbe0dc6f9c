#pragma once
// The program the machine runs, as DOS starts it: the program defines these two entries.
//
// Before the machine boots, the program may answer a request that needs no machine (its help or
// version text, a look at its files, written with WriteStandardOutput) and end at once with
// exitCode: true when it did. Nothing of the machine runs then: no line, no sysop's terminal, no
// signal handlers; a delay on a virtual clock passes at once.
bool ProgramAnswersBeforeBoot(int argc, char** argv, int& exitCode);
// The program's body, run through RunProgram once the machine has booted.
void ProgramMain();
