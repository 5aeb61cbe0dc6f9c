// A control file through ReadControlFile: it either fills the board set-up or ends the door
// with the "Invalid parameter" report (exit code 0), and a board type it stores is one of the
// BBSTYPE codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/control_file.h"
#include "fuzz_support.h"
#include "runtime/door_state.h"

namespace {
constexpr std::uint64_t msPerByte = 2'000;  // room for one 2-second report per byte

void ReadAndCheck() {
    ReadControlFile(std::string(fuzzDrive) + "tolvane.ctl");
    FUZZ_CHECK(door.boardType >= boardLocal && door.boardType <= boardDoor32 && door.boardType != 3);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FreshDoor(msPerByte * (size + 5));
    WriteFuzzFile("tolvane.ctl", std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(RunBounded(&ReadAndCheck) == 0);
    return 0;
}
