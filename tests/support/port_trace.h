#pragma once
// The machine's trace as tests read it: its lines without their times, and the port accesses of
// a stretch of a test ("in 03FA 02", "out 0020 20"), in order.
#include <string>
#include <vector>

// Every line of a trace file, once everything waiting is written (the trace is stopped).
std::vector<std::string> TraceEvents(const std::string& path);

// Traces the port accesses from its making to Stop (into a file of the test's directory).
class PortTrace {
public:
    PortTrace();
    ~PortTrace();
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;
    std::vector<std::string> Stop();  // the accesses, "in PPPP VV" or "out PPPP VV"

private:
    bool running_ = true;
};
