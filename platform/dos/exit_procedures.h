#pragma once
// The program end: a chain of exit procedures with the semantics DOS programs relied on. The
// current procedure is one pointer; a procedure that installs itself keeps the previous one and
// puts it back when it runs, so the chain unwinds last-installed first.

using ExitProcedure = void (*)();

ExitProcedure GetExitProc();
void SetExitProc(ExitProcedure procedure);

// Runs the exit procedures once, then ends the program with the code. The end travels as a
// ProgramEnded exception to RunProgram, so a test can run the door and observe the end.
[[noreturn]] void EndProgram(int exitCode);

struct ProgramEnded {
    int exitCode;
};

// Runs body as the program: returns the exit code given to EndProgram, or 0 (after the exit
// procedures ran) when body returns.
int RunProgram(void (*body)());

// True while the exit procedures are running (a second EndProgram then only records its code).
bool ProgramEnding();

