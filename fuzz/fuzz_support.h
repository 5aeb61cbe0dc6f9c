#pragma once
// What every fuzz target shares: files in memory, a fresh door for each input on the virtual
// clock, and a bounded run of a piece of the door as the program, so that its end (EndProgram, or
// the clock's deadline while it waits for input that never comes) comes back here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_fossil.h"

// The files a target gives the door are served from memory by their DOS names (no disk), on
// drive C, so the door reads them as C:\NAME.
inline constexpr std::string_view fuzzDrive = "C:\\";
void WriteFuzzFile(const std::string& name, std::string_view bytes);

// Every module of the door back to its load state, no file left, the virtual clock at its start;
// the clock ends the program past deadlineMs. The machine boots once, at the first input: its
// steps then only move the virtual clock (an idle point one millisecond, a delay all at once), as
// the pieces under test talk to their line through a scripted driver, never to a device.
void FreshDoor(std::uint64_t deadlineMs);

// The caller's line: a scripted FOSSIL driver on INT 14h that keeps no record of the calls.
ScriptedFossil& FuzzLine();

// From now on, a wait at the idle point with no byte left for the line (at any time) and no key
// left for the keyboard ends the program as the clock's deadline would: nothing can come any more.
void EndWhenInputIsUsedUp();

// Runs body as the program; answers its exit code.
int RunBounded(void (*body)());

// Blank-separated parameters, as DOS splits a command line.
std::vector<std::string> SplitParameters(std::string_view text);

// A broken invariant: reports it with the input's size and aborts, which libFuzzer records.
[[noreturn]] void FuzzFailure(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : FuzzFailure(#condition, __FILE__, __LINE__))
