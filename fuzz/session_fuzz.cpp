// A whole session from one input: the control file, the drop file and what the caller sends,
// separated by a byte 0xFF each (a missing part is empty), through the door's own program with
// the shipped screens. The door reads the control file in its directory and the drop file on
// drive C (/PC:\, under every name a board type reads), talks to the caller through a FOSSIL
// line, and must end: at the caller's end, on an error, or waiting at the clock's deadline; what
// it sends the caller stays within a bound.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "door/chat_door.h"
#include "fuzz_support.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos_files_in_memory.h"
#include "platform/dos/parameters.h"

namespace {
constexpr std::uint64_t deadlineMs = 60'000;  // past the RIP probe, the page's rings and its answer
constexpr std::size_t sentBound = 4 * 1024 * 1024;
constexpr char separator = '\xff';

constexpr std::string_view screens[] = {"tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip", "sysop.rip"};
constexpr std::string_view dropFileNames[] = {"PCBOARD.SYS", "CHAIN.TXT",   "DORINFO1.DEF", "INFO.BBS",  "CALLINFO.BBS",
                                              "DOOR.SYS",    "SFDOORS.DAT", "JUMPER.DAT",   "DOOR32.SYS"};

// The shipped screens, read from the source tree once.
const std::string& Screen(std::size_t index) {
    static std::string loaded[std::size(screens)];
    static bool read = false;
    if (!read) {
        for (std::size_t i = 0; i < std::size(screens); ++i) {
            std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/demo/" + std::string(screens[i]), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            loaded[i] = bytes.str();
        }
        read = true;
    }
    return loaded[index];
}

// The next part of the input up to a separator (or the end), taken off the input.
std::string_view NextPart(std::string_view& input) {
    const std::size_t end = input.find(separator);
    const std::string_view part = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return part;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view controlFile = NextPart(input);
    const std::string_view dropFile = NextPart(input);
    const std::string_view callerBytes = input;

    FreshDoor(deadlineMs);
    for (std::size_t i = 0; i < std::size(screens); ++i) PutMemoryFile(screens[i], Screen(i));
    // The line stays the scripted FOSSIL's, whatever the file says after.
    PutMemoryFile("tolvane.ctl", std::string(controlFile) + "\r\nFOSSIL\r\n");
    for (std::string_view name : dropFileNames) WriteFuzzFile(std::string(name), dropFile);
    SetProgramParameters({"/PC:\\"});
    ScriptedFossil& line = FuzzLine();
    line.Receive(callerBytes);

    const int exitCode = RunBounded(&RunChatDoor);
    FUZZ_CHECK(exitCode == 0 || exitCode == 1 || exitCode == virtualTimeoutExitCode);
    FUZZ_CHECK(line.sent.size() <= sentBound);
    return 0;
}
