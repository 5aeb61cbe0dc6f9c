// A drop file as the board left it, through ReadDropFile: the first byte picks the board type,
// the rest is the file that type reads (for the local logon, what is typed at the console).
// Whatever the file holds, the reader either fills the caller's fields or ends the door, and the
// common steps hold afterwards: upper-case names, a node other than 0, userAnsi from the
// graphics mode, and no more minutes than MAXTIME.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfiles/drop_file.h"
#include "fuzz_support.h"
#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "runtime/door_state.h"

namespace {
constexpr std::uint64_t deadlineMs = 10'000;  // the 2-second error pause fits

// The file each board type reads; empty: none (the local logon reads the keyboard).
constexpr auto dropFileNames = std::to_array<std::string_view>({
    "",            "",          "", "", "PCBOARD.SYS", "chain.txt",   "PCBoard.Sys",
    "DORINFO1.DEF", "info.bbs", "callinfo.bbs", "PCBoard.Sys", "DOOR.SYS", "SFDOORS.DAT", "JUMPER.DAT",
    "door32.sys",
});
static_assert(dropFileNames.size() == std::size_t{std::ranges::max(boardTypes)} + 1, "a name for each board type");

bool Lower(char c) { return c >= 'a' && c <= 'z'; }

void ReadAndCheck() {
    ReadDropFile();
    for (char c : door.userFirstName.view()) FUZZ_CHECK(!Lower(c));
    for (char c : door.userLastName.view()) FUZZ_CHECK(!Lower(c));
    FUZZ_CHECK(door.nodeNumber != 0);
    FUZZ_CHECK(door.userAnsi == (door.graphicsMode >= 3));
    FUZZ_CHECK(std::int32_t{door.minutesAllowed} <= std::int32_t{door.maxTime});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FreshDoor(deadlineMs);
    door.boardType = static_cast<std::uint8_t>(data[0] % dropFileNames.size());
    door.nodeNumber = 1;
    door.dropFilePath = fuzzDrive;
    door.maxTime = 999;
    const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view name = dropFileNames[door.boardType];
    if (!name.empty()) WriteFuzzFile(std::string(name), contents);
    if (door.boardType == boardLocal) {
        KeyboardPushText(contents);
        EndWhenInputIsUsedUp();
    }

    const int exitCode = RunBounded(&ReadAndCheck);
    // The local logon waits at the keyboard for a line that the input may never end.
    FUZZ_CHECK(exitCode == 0 || (door.boardType == boardLocal && exitCode == virtualTimeoutExitCode));
    return 0;
}
