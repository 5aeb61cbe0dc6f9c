#include "platform/dos/standard_error.h"

#include "platform/dos/power_on.h"

namespace {
StandardErrorSink sink = nullptr;
StandardErrorTryWriter tryWriter = nullptr;
}  // namespace

void StandardErrorWriteLine(std::string_view text) {
    if (sink != nullptr) sink(text);
}

void SetStandardErrorSink(StandardErrorSink newSink) { sink = newSink; }

bool StandardErrorTryWrite(std::string_view lines) { return tryWriter != nullptr && tryWriter(lines); }
void SetStandardErrorTryWriter(StandardErrorTryWriter writer) { tryWriter = writer; }

void ResetStandardError() {
    sink = nullptr;
    tryWriter = nullptr;
}
