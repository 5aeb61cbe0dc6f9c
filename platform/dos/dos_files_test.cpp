/*
 * Exercises DOS file access on real files: how names are matched to host names, how reads end, and
 * how handles are given out and taken back. Open files sit in one table shared by the whole
 * process, so the tests close what they open and leave the slots free for the next.
 */
#include "platform/dos/dos_files.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/door_test.h"

namespace {
struct DosFiles : DoorTest {
    // The variable belongs to the process, so a drive root left set would carry over into later
    // tests.
    void TearDown() override {
        ::unsetenv("TOLVANE_DRIVE_C");
        DoorTest::TearDown();
    }
};

// The marker for a failed open keeps it apart from an empty file, which reads as an empty string.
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
    // Upper-casing the whole path makes the directories above the file go through the case match
    // too, not just the last name.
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
    // The length is given because the data begins with NUL, and the literal is split so that abc
    // is not read as more hex digits of the 0x1A before it.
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

namespace {
// Each open file holds a handle of its own until it is closed; the table is bounded and a closed
// handle is taken again.
TEST_F(DosFiles, HandlesAreDistinctBoundedAndReused) {
    WriteTestFile("a.txt", "A");
    WriteTestFile("b.txt", "B");
    // More than the 255 slots, so the loop stops on a refused open and not at the end of the
    // vector.
    std::vector<DosFile> files(300);
    std::size_t opened = 0;
    while (opened < files.size() && DosOpenRead(files[opened], opened % 2 == 0 ? "A.TXT" : "B.TXT")) ++opened;
    EXPECT_EQ(opened, 255u);
    EXPECT_EQ(files[0].handle, 5);  // after the standard devices
    for (std::size_t i = 0; i + 1 < opened; ++i) EXPECT_NE(files[i].handle, files[i + 1].handle);
    EXPECT_EQ(DosReadByte(files[1]), 'B');  // each handle reads its own file
    EXPECT_EQ(DosReadByte(files[0]), 'A');

    const DosHandle freed = files[7].handle;
    DosClose(files[7]);
    EXPECT_EQ(DosReadByte(files[7]), -1);  // a closed file reads nothing
    // This is files[255], the one refused before; slot 7 is now the first free, so it gets handle
    // 5 + 7 = 12.
    ASSERT_TRUE(DosOpenRead(files[opened], "A.TXT"));
    EXPECT_EQ(files[opened].handle, freed);
    // Closing one that is already closed does nothing, as its handle is 0.
    for (DosFile& file : files) DosClose(file);
}
}  // namespace
