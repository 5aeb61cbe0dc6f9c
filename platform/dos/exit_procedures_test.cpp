/*
 * Checks that ending a program unwinds its chain of exit procedures and gives the right exit code.
 * Each procedure adds its letter to one shared string, which so records the order of the run.
 * InstallABC builds the chain inside a RunProgram body, after Reset has cleared the string and B's
 * end code.
 */
#include "platform/dos/exit_procedures.h"

#include <string>

#include "support/door_test.h"

namespace {
using ExitProcedures = DoorTest;

// Three procedures that each keep the one installed before them and hand on to it, as a DOS
// unit's exit procedure does.
std::string ran;
ExitProcedure savedBeforeA, savedBeforeB, savedBeforeC;
int endCodeFromB = -1;

void ExitA() {
    ran += "A";
    SetExitProc(savedBeforeA);
}
void ExitB() {
    ran += "B";
    // Put back before the EndProgram call below, which throws: A is then already current when the
    // loop in the outer EndProgram catches the exception and goes on.
    SetExitProc(savedBeforeB);
    if (endCodeFromB >= 0) EndProgram(endCodeFromB);
}
void ExitC() {
    ran += "C";
    SetExitProc(savedBeforeC);
}
void ExitKeepsTheChain() { ran += "K"; }  // does not hand on

void InstallABC() {
    // Each read must come before its install: a procedure that saved itself would reinstall itself
    // whenever it ran, and the chain would never end.
    savedBeforeA = GetExitProc();
    SetExitProc(&ExitA);
    savedBeforeB = GetExitProc();
    SetExitProc(&ExitB);
    savedBeforeC = GetExitProc();
    SetExitProc(&ExitC);
}

void Reset() {
    ran.clear();
    endCodeFromB = -1;
}

TEST_F(ExitProcedures, RunLastInstalledFirstEachHandingOnToThePrevious) {
    Reset();
    const int code = RunProgram([] {
        InstallABC();
        EndProgram(7);
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(ran, "CBA");
    EXPECT_EQ(GetExitProc(), nullptr);
    EXPECT_FALSE(ProgramEnding());
}

TEST_F(ExitProcedures, ABodyThatReturnsEndsWithZeroAfterTheChain) {
    Reset();
    EXPECT_EQ(RunProgram([] { InstallABC(); }), 0);
    EXPECT_EQ(ran, "CBA");
}

TEST_F(ExitProcedures, AProcedureThatDoesNotHandOnEndsTheChain) {
    Reset();
    RunProgram([] {
        InstallABC();
        SetExitProc(&ExitKeepsTheChain);  // replaces C without keeping it
    });
    EXPECT_EQ(ran, "K");
}

TEST_F(ExitProcedures, AnEndRequestedInsideTheChainChangesTheCodeAndTheChainGoesOn) {
    Reset();
    endCodeFromB = 9;
    const int code = RunProgram([] {
        InstallABC();
        EndProgram(1);
    });
    EXPECT_EQ(code, 9);
    EXPECT_EQ(ran, "CBA");
}

TEST_F(ExitProcedures, TheChainRunsOncePerEnd) {
    Reset();
    RunProgram([] {
        InstallABC();
        EndProgram(2);
    });
    // The empty body still goes through EndProgram(0), which finds no current procedure.
    EXPECT_EQ(RunProgram([] {}), 0);
    EXPECT_EQ(ran, "CBA") << "the second program has no exit procedures left";
}
}  // namespace
