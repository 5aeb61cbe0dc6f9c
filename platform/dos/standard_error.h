#pragma once
// DOS standard error (handle 2). A board that runs the door without a terminal often keeps what
// the door writes there, so reports the local screen shows are copied to it. Where the lines go
// is the host's business: it connects a sink at boot that never writes onto the caller's line or
// into the terminal the sysop's screen is drawn on. Until then, and in tests, lines go nowhere.
#include <string_view>

void StandardErrorWriteLine(std::string_view text);

using StandardErrorSink = void (*)(std::string_view line);
void SetStandardErrorSink(StandardErrorSink sink);
