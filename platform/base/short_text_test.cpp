/*
 * Pins down where ShortText cuts and how its edits behave at and past the end of the text,
 * including one field of DoorState.
 */
#include "platform/base/short_text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/door_state.h"

namespace {
TEST(ShortTextTest, AssignmentAndConcatenationCutAtTheCapacity) {
    ShortText<30> name(std::string(40, 'n'));
    EXPECT_EQ(name.size(), 30u);
    EXPECT_EQ(name.view(), std::string(30, 'n'));

    ShortText<5> word = "abc";
    word += "defg";
    EXPECT_EQ(word, "abcde");
    word.push_back('z');
    EXPECT_EQ(word, "abcde");

    // 250 characters leave room for five of the nine digits.
    const ShortText<255> joined = ShortText<255>(std::string(250, 'x')) + "123456789";
    EXPECT_EQ(joined.size(), 255u);
    EXPECT_EQ(joined.view().substr(250), "12345");

    ShortText<3> small = ShortText<30>("longer");  // between capacities
    EXPECT_EQ(small, "lon");
}

TEST(ShortTextTest, EditingStaysWithinTheText) {
    ShortText<10> text = "abcdef";
    text.erase(2, 2);
    EXPECT_EQ(text, "abef");
    // Only "f" lies behind position 3, so the count of 100 shrinks to 1.
    text.erase(3, 100);
    EXPECT_EQ(text, "abe");
    text.erase(7, 1);
    EXPECT_EQ(text, "abe");
    text.pop_back();
    text.pop_back();
    text.pop_back();
    // The fourth call meets an empty text and must leave the length at 0, not wrap it to 255.
    text.pop_back();
    EXPECT_TRUE(text.empty());
}

TEST(ShortTextTest, TheDoorStateNamesKeepThirtyCharacters) {
    DoorState state;
    // 40 characters go in; the 26 letters and four digits stay.
    state.userFirstName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD";
    EXPECT_EQ(state.userFirstName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
}
}  // namespace
