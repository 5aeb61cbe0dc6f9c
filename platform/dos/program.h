#pragma once
// The program the machine runs, as DOS starts it: the program defines these two entries.
//
// Before the machine boots, the program may answer a request that needs no machine (its help or
// version text, written with WriteStandardOutput) and end at once with exitCode: true when it did.
bool ProgramAnswersBeforeBoot(int argc, char** argv, int& exitCode);
// The program's body, run through RunProgram once the machine has booted.
void ProgramMain();
