/*
 * Edits numbered lines of a remote caller's sample SFDOORS.DAT, or cuts the file short, and checks
 * what the reader leaves in the shared door. Line numbers count from 1.
 */
#include "support/drop_file_test.h"

namespace {
using SfdoorsDatTest = DoorTest;
const DropFileFormat sfdoors{boardSpitfire, "SFDOORS.DAT", "sfdoors_remote.dat"};

TEST_F(SfdoorsDatTest, SpeedAndPortDecideLocalMode) {
    // "2400 " comes out local because the trailing blank makes the speed read as 0.
    const struct {
        const char* speed;
        const char* port;
        bool local;
    } cases[] = {
        {"0", "1", true}, {"2400", "0", true}, {"2400", "2", false}, {"2400 ", "2", true}, {"115200", "2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + "|" + c.port);
        ResetEverything();
        ReadLinesAs(sfdoors, Edited(SampleLines(sfdoors), {{5, c.speed}, {6, c.port}}));
        EXPECT_EQ(door.localMode, c.local);
    }
    // Looks at the last case, so that row must stay last; 115200 would not fit in 16 bits.
    EXPECT_EQ(door.baudRate, 115200);  // all 32 bits
}

TEST_F(SfdoorsDatTest, AnsiFlagAndName) {
    for (const char* flag : {"true", "True", "TRUE"}) {
        ResetEverything();
        ReadLinesAs(sfdoors, Edited(SampleLines(sfdoors), {{10, flag}}));
        EXPECT_EQ(door.graphicsMode, 3) << flag;
    }
    ResetEverything();
    ReadLinesAs(sfdoors, Edited(SampleLines(sfdoors), {{10, "YES"}, {2, "Jim Bob Cooper"}}));
    EXPECT_EQ(door.graphicsMode, 1);
    EXPECT_EQ(door.userFirstName, "JIM");
    EXPECT_EQ(door.userLastName, "BOBCOOPER");
}

TEST_F(SfdoorsDatTest, ShortFiles) {
    ReadLinesAs(sfdoors, FirstLines(SampleLines(sfdoors), 4));
    EXPECT_EQ(door.baudRate, 0);
    EXPECT_EQ(door.comPort, 0);
    EXPECT_TRUE(door.localMode);

    ResetEverything();
    ReadLinesAs(sfdoors, FirstLines(SampleLines(sfdoors), 9));
    EXPECT_FALSE(door.localMode);
    EXPECT_EQ(door.minutesAllowed, 45);
    EXPECT_EQ(door.graphicsMode, 1);
    EXPECT_EQ(door.securityLevel, 0);
    EXPECT_EQ(ScreenText(), "Opening \"SFDOORS.DAT\".");
}
}  // namespace
