#include "platform/pc/idle_pace.h"

IdlePace::Answer IdlePace::OnEmptyPoll(std::uint64_t nowUs) {
    if (catchingUp_) {
        // Input may have ended the sleep early; polls that still find nothing sleep on rather
        // than start the next second early, so a woken program neither spins nor runs ahead.
        if (nowUs < timelineUs_) return PumpThenSleep();
        catchingUp_ = false;
    }
    // A program slower than a poll a millisecond (or busy elsewhere) is not ahead: its second
    // starts again from now.
    if (nowUs >= timelineUs_) burstStartUs_ = timelineUs_ = nowUs;
    timelineUs_ += pollStandsForUs;
    const std::uint64_t spanUs = timelineUs_ - burstStartUs_;
    if (spanUs + pollStandsForUs < aheadLimitUs) {
        pumpedForSleep_ = false;
        return Answer::now;
    }
    if (spanUs >= aheadLimitUs) catchingUp_ = true;
    return PumpThenSleep();
}

// Every sleep follows a pump the program has looked at: what it did since it woke (the echo of
// the key that woke it) is drawn and sent before it sleeps again.
IdlePace::Answer IdlePace::PumpThenSleep() {
    if (!pumpedForSleep_) {
        pumpedForSleep_ = true;
        return Answer::pumpFirst;
    }
    pumpedForSleep_ = false;
    return Answer::sleep;
}
