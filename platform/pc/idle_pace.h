#pragma once
// How the idle point answers the program's empty polls on the real clock. Waking the process
// costs far more than one of the program's polls, so each empty poll stands for a millisecond of
// the program's timeline, answered at once, until the timeline runs a second ahead of the clock;
// then the machine pumps once more (the program looks at what that brought) and sleeps until the
// clock catches up, or input ends the sleep. A key wait that counts a thousand polls between
// status updates keeps its pace of a second per update, and an idle door wakes once a second.
#include <cstdint>

class IdlePace {
public:
    static constexpr std::uint64_t pollStandsForUs = 1'000;
    static constexpr std::uint64_t aheadLimitUs = 1'000'000;

    enum class Answer {
        now,        // answer at once (the machine pumps only when a pump is due anyway)
        pumpFirst,  // pump, then answer: the program looks once more before the sleep
        sleep,      // sleep until SleepUntilUs() or input
    };
    Answer OnEmptyPoll(std::uint64_t nowUs);
    std::uint64_t SleepUntilUs() const { return timelineUs_; }
    void Reset() { *this = IdlePace{}; }

private:
    std::uint64_t burstStartUs_ = 0;  // when this second of polls began
    std::uint64_t timelineUs_ = 0;    // the real time the program's polls so far stand for
    bool catchingUp_ = false;         // the second's polls are done: sleep until the clock reaches it
    bool pumpedForSleep_ = false;     // the last answer was the pump the next sleep needs first

    Answer PumpThenSleep();
};
