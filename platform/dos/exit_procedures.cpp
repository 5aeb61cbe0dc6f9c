#include "platform/dos/exit_procedures.h"
#include "platform/dos/power_on.h"

namespace {
ExitProcedure exitProc = nullptr;
bool ending = false;
int exitCode = 0;
}  // namespace

ExitProcedure GetExitProc() { return exitProc; }
void SetExitProc(ExitProcedure procedure) { exitProc = procedure; }
bool ProgramEnding() { return ending; }

void EndProgram(int code) {
    if (ending) {
        // An end requested from inside an exit procedure: the chain in progress finishes the job.
        exitCode = code;
        throw ProgramEnded{code};
    }
    ending = true;
    exitCode = code;
    while (exitProc != nullptr) {
        ExitProcedure current = exitProc;
        exitProc = nullptr;
        try {
            current();
        } catch (const ProgramEnded&) {
            // keep unwinding the rest of the chain
        }
    }
    throw ProgramEnded{exitCode};
}

int RunProgram(void (*body)()) {
    try {
        body();
        EndProgram(0);
    } catch (const ProgramEnded& end) {
        ending = false;
        return end.exitCode;
    }
}

void ResetExitProcedures() {
    exitProc = nullptr;
    ending = false;
    exitCode = 0;
}
