#include "platform/dos/dos_files.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "support/door_test.h"

namespace {
struct DosFiles : DoorTest {
    void TearDown() override {
        ::unsetenv("TOLVANE_DRIVE_C");
        DoorTest::TearDown();
    }
};

std::string ReadAll(std::string_view dosName) {
    DosFile file;
    if (!DosOpenRead(file, dosName)) return "(not found)";
    std::string bytes;
    for (int c = DosReadByte(file); c >= 0; c = DosReadByte(file)) bytes.push_back(static_cast<char>(c));
    EXPECT_FALSE(DosReadFailed(file));
    DosClose(file);
    return bytes;
}

TEST_F(DosFiles, NamesAreFoundWhateverTheirCase) {
    WriteTestFile("bbs/node1/door.sys", "COM1:\r\n");
    WriteTestFile("pcboard.sys", "pcb");
    ::setenv("TOLVANE_DRIVE_C", TestDirectory().c_str(), 1);
    std::string upperHostPath = TestDirectory() + "/PCBOARD.SYS";
    std::transform(upperHostPath.begin(), upperHostPath.end(), upperHostPath.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

    struct Case {
        std::string name;
        std::string bytes;
    };
    const Case cases[] = {
        {"C:\\BBS\\NODE1\\DOOR.SYS", "COM1:\r\n"},
        {"c:/bbs/Node1/Door.Sys", "COM1:\r\n"},
        {"\\BBS\\NODE1\\DOOR.SYS", "COM1:\r\n"},  // the root of drive C
        {"PCBoard.Sys", "pcb"},
        {"BBS\\..\\PCBOARD.SYS", "pcb"},
        {upperHostPath, "pcb"},
        {"C:\\BBS\\NODE2\\DOOR.SYS", "(not found)"},
        {"C:\\BBS\\NODE1", "(not found)"},  // a directory is no file
        {"", "(not found)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.name), c.bytes) << c.name;
    EXPECT_TRUE(DosFileExists("c:\\bbs\\node1\\DOOR.SYS"));
    EXPECT_FALSE(DosFileExists("NOSUCH.SYS"));
}

TEST_F(DosFiles, AnExactNameWinsOverOneThatDiffersInCase) {
    WriteTestFile("DOOR.SYS", "upper");
    WriteTestFile("door.sys", "lower");
    EXPECT_EQ(ReadAll("door.sys"), "lower");
    EXPECT_EQ(ReadAll("DOOR.SYS"), "upper");
}

TEST_F(DosFiles, ABlockReadStopsAtTheEnd) {
    WriteTestFile("data.bin", std::string("\x00\xff\x1a" "abc", 6));
    DosFile file;
    ASSERT_TRUE(DosOpenRead(file, "DATA.BIN"));
    char buffer[16];
    EXPECT_EQ(DosRead(file, buffer, sizeof buffer), 6u);
    EXPECT_EQ(static_cast<unsigned char>(buffer[1]), 0xFFu);
    EXPECT_EQ(DosReadByte(file), -1);
    EXPECT_FALSE(DosReadFailed(file));
    DosClose(file);
    EXPECT_EQ(DosReadByte(file), -1) << "a closed file reads as ended";
}
}  // namespace
