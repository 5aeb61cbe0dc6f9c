// A command line, split at blanks as DOS does, through ApplyCommandLine: a drop-file path it sets
// ends in "\", /R is the only thing that sets the graphics override, and /L is seen exactly when
// a parameter asks for it.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/command_line.h"
#include "fuzz_support.h"
#include "platform/dos/parameters.h"
#include "runtime/door_state.h"

namespace {
std::vector<std::string> parameters;

bool IsSwitch(const std::string& p, char letter) {
    return p.size() >= 2 && p[0] == '/' && std::toupper(static_cast<unsigned char>(p[1])) == letter;
}

void ApplyAndCheck() {
    ApplyCommandLine();
    bool anyPath = false, anyRip = false, anyLocal = false;
    for (const std::string& p : parameters) {
        anyPath |= IsSwitch(p, 'P');
        anyRip |= IsSwitch(p, 'R');
        anyLocal |= IsSwitch(p, 'L');
    }
    // A path of 255 characters has no room left for the backslash.
    FUZZ_CHECK(anyPath ? door.dropFilePath.view().ends_with('\\') || door.dropFilePath.size() == 255
                       : door.dropFilePath.empty());
    FUZZ_CHECK(door.graphicsOverride == (anyRip ? 4 : 0));
    FUZZ_CHECK(LocalSwitch() == anyLocal);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FreshDoor(1000);
    parameters = SplitParameters(std::string_view(reinterpret_cast<const char*>(data), size));
    SetProgramParameters(parameters);
    FUZZ_CHECK(RunBounded(&ApplyAndCheck) == 0);
    return 0;
}
