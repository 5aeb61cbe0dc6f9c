#include "platform/dos/host_notes.h"

#include <string>
#include <vector>

#include "platform/dos/power_on.h"

namespace {
constexpr std::size_t waitingCapacity = 16;  // a host that says more before the log is connected is cut short

HostNoteSink sink = nullptr;
std::vector<std::string> waiting;
}  // namespace

void ConnectHostNotes(HostNoteSink newSink) {
    sink = newSink;
    if (sink == nullptr) return;
    for (const std::string& note : waiting) sink(note);
    waiting.clear();
}

void PostHostNote(std::string_view note) {
    if (sink != nullptr)
        sink(note);
    else if (waiting.size() < waitingCapacity)
        waiting.emplace_back(note);
}

void ResetHostNotes() {
    sink = nullptr;
    waiting.clear();
}
