/*
 * Hands standard error lines to functions the host connects: a sink, a writer that does not wait
 * and a check of where the lines lead.
 */
#include "platform/dos/standard_error.h"

#include "platform/dos/host_seams.h"
#include "platform/dos/power_on.h"

namespace {
StandardErrorSink sink = nullptr;
StandardErrorTryWriter tryWriter = nullptr;
StandardErrorPlaceCheck placeCheck = nullptr;
}  // namespace

void StandardErrorWriteLine(std::string_view text) {
    if (sink != nullptr) sink(text);
}

void ConnectStandardErrorSink(StandardErrorSink newSink) { sink = newSink; }

bool StandardErrorTryWrite(std::string_view lines) { return tryWriter != nullptr && tryWriter(lines); }
void ConnectStandardErrorTryWriter(StandardErrorTryWriter writer) { tryWriter = writer; }

bool StandardErrorLeadsSomewhere() { return placeCheck == nullptr || placeCheck(); }
void ConnectStandardErrorPlaceCheck(StandardErrorPlaceCheck check) { placeCheck = check; }

// With all three gone, a line is dropped, a try returns false and the place check answers true.
void ResetStandardError() {
    sink = nullptr;
    tryWriter = nullptr;
    placeCheck = nullptr;
}
