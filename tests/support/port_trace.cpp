/*
 * Turns on the machine's port trace through two environment variables, then reads the trace file
 * back as a list of events. TraceEvents stops the trace before it reads, so a PortTrace yields its
 * accesses once, at Stop.
 */
#include "support/port_trace.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/dos/trace.h"
#include "support/door_test.h"

namespace {
std::string PortTracePath() { return TestDirectory() + "/ports.trace"; }
}  // namespace

std::vector<std::string> TraceEvents(const std::string& path) {
    StopTrace();
    std::vector<std::string> events;
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // Without a final line end, end is npos and the count runs past the text, so substr takes
        // the rest.
        const std::string line = text.substr(start, end - start);
        // A line without a space stays whole: npos + 1 wraps to 0.
        events.push_back(line.substr(line.find(' ') + 1));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return events;
}

PortTrace::PortTrace() {
    ::setenv("TOLVANE_TRACE", "ports", 1);
    ::setenv("TOLVANE_TRACE_FILE", PortTracePath().c_str(), 1);
    StartTrace();
}

PortTrace::~PortTrace() {
    if (running_) Stop();
}

std::vector<std::string> PortTrace::Stop() {
    // Cleared first, so the destructor does not stop the trace a second time.
    running_ = false;
    std::vector<std::string> accesses;
    for (const std::string& event : TraceEvents(PortTracePath()))
        if (event.rfind("port ", 0) == 0) accesses.push_back(event.substr(5));
    ::unsetenv("TOLVANE_TRACE");
    ::unsetenv("TOLVANE_TRACE_FILE");
    std::remove(PortTracePath().c_str());
    return accesses;
}
