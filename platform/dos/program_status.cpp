#include "platform/dos/program_status.h"
#include "platform/dos/power_on.h"

namespace {
ProgramStatus published;
std::uint64_t version = 0;
HostReportSink reportSink = nullptr;
int endingSignal = 0;
}  // namespace

void PublishProgramStatus(const ProgramStatus& status) {
    if (status == published) return;
    published = status;
    ++version;
}

const ProgramStatus& PublishedProgramStatus() { return published; }
std::uint64_t ProgramStatusVersion() { return version; }

void SetHostReportSink(HostReportSink sink) { reportSink = sink; }
void ReportToProgram(std::string_view text, bool warning) {
    if (reportSink != nullptr) reportSink(text, warning);
}

void RecordEndingSignal(int signalNumber) { endingSignal = signalNumber; }
int ProgramEndingSignal() { return endingSignal; }

void ResetProgramStatus() {
    published = ProgramStatus{};
    ++version;
    reportSink = nullptr;
    endingSignal = 0;
}
