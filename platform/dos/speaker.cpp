/*
 * Turns tones and bells into frequency events, each kept with its time for tests and passed on to
 * the connected sink.
 */
#include "platform/dos/speaker.h"

#include "platform/dos/clock.h"
#include "platform/dos/host_seams.h"
#include "platform/dos/power_on.h"

namespace {
std::vector<SpeakerEvent> events;
SpeakerSink sink = nullptr;
bool sounding = false;
constexpr std::size_t maxEvents = 4096;  // a record for tests, not a log

void Record(int frequencyHz) {
    // A full record drops new events, but the sink below still gets them.
    if (events.size() < maxEvents) events.push_back({MonotonicMs(), frequencyHz});
    if (sink != nullptr) sink(frequencyHz);
}
}  // namespace

void StartTone(int frequencyHz) {
    // StartTone(-1) is recorded as 0, so it cannot be taken for bellEvent.
    sounding = frequencyHz > 0;
    Record(sounding ? frequencyHz : 0);
}
void StopTone() {
    sounding = false;
    Record(0);
}
bool ToneSounding() { return sounding; }
void Beep() { Record(bellEvent); }
const std::vector<SpeakerEvent>& SpeakerEvents() { return events; }
void ConnectSpeakerSink(SpeakerSink newSink) { sink = newSink; }
void ResetSpeaker() {
    events.clear();
    sounding = false;
}
