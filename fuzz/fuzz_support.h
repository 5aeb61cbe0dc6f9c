#pragma once
// What every fuzz target shares: a scratch current directory for the files it writes, a fresh
// machine and door for each input on the virtual clock, and a bounded run of a piece of the door
// as the program, so that its end (EndProgram, or the clock's deadline while it waits for input
// that never comes) comes back here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The files a target writes live in a scratch directory (made under the system's temporary
// directory at the first use, removed when the fuzzer exits) that is the door's drive C, so the
// door reads them as C:\NAME; the door's log goes there too. The current directory stays as it
// is: libFuzzer resolves the corpus and artifact paths it was given against it.
inline constexpr std::string_view fuzzDrive = "C:\\";
void WriteFuzzFile(const std::string& name, std::string_view bytes);

// Every module back to its load state; the virtual clock ends the program past deadlineMs.
void FreshDoor(std::uint64_t deadlineMs);

// Runs body as the program; answers its exit code.
int RunBounded(void (*body)());

// Blank-separated parameters, as DOS splits a command line.
std::vector<std::string> SplitParameters(std::string_view text);

// A broken invariant: reports it with the input's size and aborts, which libFuzzer records.
[[noreturn]] void FuzzFailure(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : FuzzFailure(#condition, __FILE__, __LINE__))
