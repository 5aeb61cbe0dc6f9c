/*
 * Checks that notes posted before a log is connected are held, handed over in order once, and
 * limited in number. Log is the sink and appends to a shared vector, which SetUp empties before
 * each test.
 */
#include "platform/dos/host_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/door_test.h"

namespace {
std::vector<std::string> logged;
void Log(std::string_view note) { logged.emplace_back(note); }

struct HostNotesTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        logged.clear();
    }
};

TEST_F(HostNotesTest, NotesWaitForTheLogAndThenGoStraightToIt) {
    PostHostNote("first");
    PostHostNote("second");
    EXPECT_TRUE(logged.empty());
    ConnectHostNotes(&Log);
    EXPECT_EQ(logged, (std::vector<std::string>{"first", "second"}));
    PostHostNote("third");
    EXPECT_EQ(logged.back(), "third");
    ConnectHostNotes(&Log);  // connected again: nothing is told twice
    EXPECT_EQ(logged.size(), 3u);
}

TEST_F(HostNotesTest, AHostThatNeverStopsTalkingKeepsOnlyTheFirstNotes) {
    for (int i = 0; i < 100'000; ++i) PostHostNote("note " + std::to_string(i));
    ConnectHostNotes(&Log);
    ASSERT_FALSE(logged.empty());
    // The waiting list takes 16 notes and drops the rest, so "note 0" to "note 15" arrive; the
    // loose bound leaves room to change that capacity.
    EXPECT_LT(logged.size(), 100u);
    EXPECT_EQ(logged.front(), "note 0");
}
}  // namespace
