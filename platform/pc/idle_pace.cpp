#include "platform/pc/idle_pace.h"

IdlePace::Answer IdlePace::OnEmptyPoll(std::uint64_t nowUs) {
    if (catchingUp_) {
        // Input may have ended the sleep early; polls that still find nothing sleep on rather
        // than start the next second early, so a woken program neither spins nor runs ahead.
        if (nowUs < timelineUs_) return Answer::sleep;
        catchingUp_ = false;
    }
    // A program slower than a poll a millisecond (or busy elsewhere) is not ahead: its second
    // starts again from now.
    if (nowUs >= timelineUs_) burstStartUs_ = timelineUs_ = nowUs;
    timelineUs_ += pollStandsForUs;
    const std::uint64_t spanUs = timelineUs_ - burstStartUs_;
    if (spanUs + pollStandsForUs < aheadLimitUs) return Answer::now;
    if (spanUs < aheadLimitUs) return Answer::pumpFirst;
    catchingUp_ = true;
    return Answer::sleep;
}
