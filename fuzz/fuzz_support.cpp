/*
 * Runs the door on a virtual clock with its files in memory, so an input costs no real waiting.
 * FreshDoor comes first for each input: it clears the files and the end-of-input flag, so
 * WriteFuzzFile and EndWhenInputIsUsedUp count only when called after it. RunBounded then runs the
 * body, and the idle and sleep steps connected here move the clock on.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos/clock.h"
#include "platform/dos/dos_files_in_memory.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/machine_steps.h"
#include "platform/pc/machine.h"
#include "support/door_test.h"

namespace {
bool endWhenInputIsUsedUp = false;

void NoStep() {}
void IdleOneMs() {
    if (endWhenInputIsUsedUp && Fossil().Pending() == 0 && KeyboardQueued() == 0) EndProgram(virtualTimeoutExitCode);
    AdvanceVirtualUs(1000);
}
// A time already past leaves the clock alone; the unsigned difference would otherwise wrap to a
// huge step.
void SleepAtOnce(std::uint64_t untilUs) {
    const std::uint64_t now = MonotonicUs();
    if (untilUs > now) AdvanceVirtualUs(untilUs - now);
}
}  // namespace

void FreshDoor(std::uint64_t deadlineMs) {
    static bool booted = false;
    if (!booted) {
        ResetEverything();
        ServeDosFilesFromMemory(true);
        booted = true;
    }
    ResetDosState();
    ConnectMachine({.pump = &NoStep, .idle = &IdleOneMs, .sleepUntil = &SleepAtOnce, .dosCall = &NoStep});
    ClearMemoryFiles();
    ResetDoorModules();
    endWhenInputIsUsedUp = false;
    UseVirtualClock(12 * 3600, deadlineMs);
}

ScriptedFossil& FuzzLine() {
    ScriptedFossil& line = InstallScriptedFossil();
    line.recordCalls = false;
    return line;
}

void EndWhenInputIsUsedUp() { endWhenInputIsUsedUp = true; }

int RunBounded(void (*body)()) { return RunProgram(body); }

void WriteFuzzFile(const std::string& name, std::string_view bytes) { PutMemoryFile(std::string(fuzzDrive) + name, bytes); }

std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> parameters;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\0' || c == '\r' || c == '\n') {
            // Blanks in a row add no empty parameter: "/L", two spaces and "/R" give just those
            // two.
            if (!current.empty()) parameters.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // Text that ends without a blank still has its last parameter in current.
    if (!current.empty()) parameters.push_back(current);
    return parameters;
}

void FuzzFailure(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz invariant broken: %s\n", file, line, what);
    std::abort();
}
