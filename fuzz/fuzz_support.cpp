#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "support/door_test.h"

namespace {
std::filesystem::path scratch;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

std::filesystem::path LogPath() { return scratch / "tolvane.log"; }

const std::filesystem::path& Scratch() {
    if (scratch.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch = pattern;
        std::atexit(&RemoveScratch);
        ::setenv("TOLVANE_DRIVE_C", pattern.c_str(), 1);
        // The door's log too, or every input would add to a tolvane.log where the fuzzer was started.
        ::setenv("TOLVANE_LOG", LogPath().c_str(), 1);
    }
    return scratch;
}
}  // namespace

void FreshDoor(std::uint64_t deadlineMs) {
    Scratch();
    std::error_code ignored;
    std::filesystem::remove(LogPath(), ignored);  // each input starts a log of its own
    ResetEverything();
    UseVirtualClock(12 * 3600, deadlineMs);
}

int RunBounded(void (*body)()) { return RunProgram(body); }

void WriteFuzzFile(const std::string& name, std::string_view bytes) {
    std::ofstream(Scratch() / name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> parameters;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\0' || c == '\r' || c == '\n') {
            if (!current.empty()) parameters.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parameters.push_back(current);
    return parameters;
}

void FuzzFailure(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz invariant broken: %s\n", file, line, what);
    std::abort();
}
