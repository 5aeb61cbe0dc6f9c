#include "platform/dos/standard_error.h"

#include "platform/dos/power_on.h"

namespace {
StandardErrorSink sink = nullptr;
}  // namespace

void StandardErrorWriteLine(std::string_view text) {
    if (sink != nullptr) sink(text);
}

void SetStandardErrorSink(StandardErrorSink newSink) { sink = newSink; }
void ResetStandardError() { sink = nullptr; }
