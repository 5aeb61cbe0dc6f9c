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

// While it lives, the scratch directory (made under the system's temporary directory at the
// first use, removed when the fuzzer exits) is the current directory. Only for the run of one
// input: libFuzzer resolves the corpus and artifact paths it was given against the directory it
// was started in.
struct InScratchDirectory {
    InScratchDirectory();
    ~InScratchDirectory();
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;

private:
    int previous_;
};

// Every module back to its load state; the virtual clock ends the program past deadlineMs.
void FreshDoor(std::uint64_t deadlineMs);

// Runs body as the program; answers its exit code.
int RunBounded(void (*body)());

// Writes a file in the current directory.
void WriteFuzzFile(const std::string& name, std::string_view bytes);

// Blank-separated parameters, as DOS splits a command line.
std::vector<std::string> SplitParameters(std::string_view text);

// A broken invariant: reports it with the input's size and aborts, which libFuzzer records.
[[noreturn]] void FuzzFailure(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : FuzzFailure(#condition, __FILE__, __LINE__))
