#include "platform/pc/idle_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
// A program that polls in a loop, each poll costing pollCostUs of real time; a sleep runs to its
// end unless wokenAfterUs cuts it short.
struct PollingProgram {
    IdlePace pace;
    std::uint64_t nowUs = 0;
    std::uint64_t polls = 0;
    std::vector<std::uint64_t> sleepsAtPoll;
    std::vector<IdlePace::Answer> answers;

    IdlePace::Answer Poll(std::uint64_t pollCostUs) {
        ++polls;
        nowUs += pollCostUs;
        const IdlePace::Answer a = pace.OnEmptyPoll(nowUs);
        answers.push_back(a);
        if (a == IdlePace::Answer::sleep) {
            sleepsAtPoll.push_back(polls);
            nowUs = std::max(nowUs, pace.SleepUntilUs());
        }
        return a;
    }
};

TEST(IdlePace, AKeyWaitPollsAThousandTimesASecondAndSleepsOnceASecond) {
    PollingProgram program;
    std::vector<std::uint64_t> statusAtUs;  // the key wait's status update at polls 1, 1001, 2001, ...
    while (program.nowUs < 10'000'000) {
        if (program.polls % 1000 == 0) statusAtUs.push_back(program.nowUs);
        program.Poll(0);
    }
    // Ten seconds of real time: about ten thousand polls and ten sleeps.
    EXPECT_NEAR(static_cast<double>(program.polls), 10'000, 30);
    EXPECT_GE(program.sleepsAtPoll.size(), 9u);
    EXPECT_LE(program.sleepsAtPoll.size(), 11u);
    // The status line keeps its second.
    for (std::size_t i = 1; i < statusAtUs.size(); ++i)
        EXPECT_NEAR(static_cast<double>(statusAtUs[i] - statusAtUs[i - 1]), 1'000'000, 2'000) << i;
    // Every sleep follows a pump that the program looked at first.
    for (std::size_t i = 1; i < program.answers.size(); ++i) {
        if (program.answers[i] == IdlePace::Answer::sleep && program.answers[i - 1] != IdlePace::Answer::sleep) {
            EXPECT_EQ(program.answers[i - 1], IdlePace::Answer::pumpFirst) << i;
        }
    }
}

TEST(IdlePace, PollsThatFindNothingAfterAnEarlyWakeSleepAgainUntilTheClockCatchesUp) {
    IdlePace pace;
    std::uint64_t nowUs = 0;
    int polls = 0;
    while (pace.OnEmptyPoll(nowUs) != IdlePace::Answer::sleep && polls < 5'000) ++polls;
    const std::uint64_t until = pace.SleepUntilUs();
    ASSERT_EQ(until, 1'000'000u);
    // Input ends the sleep early; what it brought is handled (a key echoed), and the program polls
    // on: one pump shows what it did, then it sleeps on to the same end.
    bool pumpedThenSlept = true;
    for (nowUs = 5'000; nowUs < until; nowUs += 5'000) {
        pumpedThenSlept = pumpedThenSlept && pace.OnEmptyPoll(nowUs) == IdlePace::Answer::pumpFirst &&
                          pace.OnEmptyPoll(nowUs) == IdlePace::Answer::sleep && pace.SleepUntilUs() == until;
    }
    EXPECT_TRUE(pumpedThenSlept);
    EXPECT_EQ(pace.OnEmptyPoll(until), IdlePace::Answer::now);  // the next second begins
}

TEST(IdlePace, ASleepAlwaysFollowsAPumpThatTheProgramLookedAt) {
    // Seconds of idling cut short by input at odd moments, and a program now and then slower than
    // the clock: whatever the mix, no sleep comes right after anything but a pump.
    PollingProgram program;
    std::uint64_t wakeEveryUs = 7'777;
    for (int i = 0; i < 20'000; ++i) {
        const bool slow = i % 1'500 == 1'499;
        if (program.Poll(slow ? 1'500'000 : 0) == IdlePace::Answer::sleep && i % 3 == 0)
            program.nowUs = program.pace.SleepUntilUs() - wakeEveryUs;  // woken before the end
        wakeEveryUs = wakeEveryUs * 7 % 900'000 + 1;
    }
    for (std::size_t i = 1; i < program.answers.size(); ++i) {
        if (program.answers[i] == IdlePace::Answer::sleep) {
            ASSERT_EQ(program.answers[i - 1], IdlePace::Answer::pumpFirst) << i;
        }
    }
    EXPECT_GT(program.sleepsAtPoll.size(), 10u);
}

TEST(IdlePace, AProgramSlowerThanAPollAMillisecondNeverSleeps) {
    PollingProgram program;
    for (int i = 0; i < 5'000; ++i) ASSERT_EQ(program.Poll(2'000), IdlePace::Answer::now) << i;
}

TEST(IdlePace, TimeSpentBusyIsNotBankedForLaterPolls) {
    PollingProgram program;
    for (int i = 0; i < 500; ++i) program.Poll(0);
    program.nowUs += 5'000'000;  // busy elsewhere, no polls
    int answeredAtOnce = 0;
    while (program.Poll(0) == IdlePace::Answer::now) ++answeredAtOnce;
    EXPECT_EQ(program.answers.back(), IdlePace::Answer::pumpFirst);
    EXPECT_NEAR(answeredAtOnce, 1000, 2);
}
}  // namespace
