// The value of TOLVANE_COMn, as the BBS's environment gives it, through ParseHostLineSetting: it
// either names a line, with what that kind of line needs, or is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/host/host_line_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HostLineSetting setting;
    std::string error;
    if (!ParseHostLineSetting(text, setting, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    switch (setting.kind) {
        case HostLineKind::Fd: FUZZ_CHECK(setting.fd >= 0); break;
        case HostLineKind::Connect: FUZZ_CHECK(!setting.host.empty() && setting.port != 0); break;
        case HostLineKind::Tty: FUZZ_CHECK(!setting.path.empty() && !setting.telnet); break;
        case HostLineKind::Unset:  // no form at all (the card's own options may stand alone)
        case HostLineKind::Stdio:
        case HostLineKind::Listen: break;
    }
    return 0;
}
