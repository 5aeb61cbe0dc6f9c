// Files that are no files, or never end, in the places where the door reads one: the control
// file, the drop file, a screen file. A FIFO or a device is reported as the missing file it
// stands for (the door never waits in open() for a writer), and a file that never ends still
// lets the board's signals end the door.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/board.h"
#include "support/board_session.h"

namespace {
using namespace std::chrono_literals;

constexpr auto reportWithin = 10s;
constexpr auto endWithin = 5s;

// A RIP caller's board: the control file, DOOR.SYS and the shipped screens.
const BoardFiles ripBoard = [] {
    BoardFiles files;
    files.caller.graphics = "RIP";
    return files;
}();

enum class Oddity { fifo, linkToDevZero, socket };

// Puts the odd thing in the place of the board's file name.
bool MakeOdd(const Board& board, const std::string& name, Oddity oddity) {
    const std::string path = board.Path() + "/" + name;
    std::filesystem::remove(path);
    switch (oddity) {
        case Oddity::fifo: return ::mkfifo(path.c_str(), 0600) == 0;
        case Oddity::linkToDevZero: return ::symlink("/dev/zero", path.c_str()) == 0;
        case Oddity::socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof address.sun_path) return false;
            path.copy(address.sun_path, path.size());
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);  // the name stays behind, as a socket nobody listens on
            return bound;
        }
    }
    return false;
}

struct OddFileCase {
    const char* name;
    const char* file;       // the board's file that is odd
    Oddity oddity;
    const char* report;     // what the sysop reads
    int exitCode;
};

constexpr OddFileCase oddFileCases[] = {
    {"ControlFileFifo", "tolvane.ctl", Oddity::fifo, "Configuration file, tolvane.ctl, is missing!", 1},
    {"ControlFileDevZero", "tolvane.ctl", Oddity::linkToDevZero, "Configuration file, tolvane.ctl, is missing!", 1},
    {"ControlFileSocket", "tolvane.ctl", Oddity::socket, "Configuration file, tolvane.ctl, is missing!", 1},
    {"DropFileFifo", "DOOR.SYS", Oddity::fifo, "Cannot load DOOR.SYS", 0},
    {"DropFileDevZero", "DOOR.SYS", Oddity::linkToDevZero, "Cannot load DOOR.SYS", 0},
    {"ScreenFileFifo", "tolvane.rip", Oddity::fifo, "File tolvane.rip missing - please inform sysop", 0},
    {"ScreenFileDevZero", "tolvane.rip", Oddity::linkToDevZero, "File tolvane.rip missing - please inform sysop", 0},
};

void PrintTo(const OddFileCase& odd, std::ostream* out) { *out << odd.name; }

class OddFile : public ::testing::TestWithParam<OddFileCase> {};

TEST_P(OddFile, IsReportedAsMissingAndTheDoorGoesOn) {
    const OddFileCase& odd = GetParam();
    const Board board(ripBoard);
    ASSERT_TRUE(MakeOdd(board, odd.file, odd.oddity));
    BoardSession session(board);
    PtySysop& sysop = session.sysop;
    ASSERT_TRUE(sysop.Started());
    EXPECT_TRUE(sysop.WaitForText(odd.report, reportWithin)) << sysop.ScreenText();
    // A missing screen leaves the door waiting at its menu: the caller hangs up.
    session.caller.HangUp();
    ASSERT_TRUE(sysop.WaitForExit(reportWithin)) << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), odd.exitCode) << sysop.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Files, OddFile, ::testing::ValuesIn(oddFileCases),
                         [](const ::testing::TestParamInfo<OddFileCase>& info) { return std::string(info.param.name); });

// A drop file that goes on for a terabyte (a sparse file: no disk is used) keeps the door reading
// for many minutes; the board's SIGTERM still ends it at once, through its exit handler.
TEST(FileThatNeverEnds, ASignalEndsTheDoorWhileItReads) {
    const Board board(ripBoard);
    board.Write("DOOR.SYS", "");
    const std::string doorSys = board.Path() + "/DOOR.SYS";
    ASSERT_EQ(::truncate(doorSys.c_str(), off_t{1} << 40), 0);  // its first line never ends
    PtySysop sysop({{DoorBinary()}, {"TERM=linux", "TOLVANE_COM1=stdio"}, board.Path(), {}});
    ASSERT_TRUE(sysop.Started());
    // The door is reading once the control file's phase is behind it; nothing is shown then.
    EXPECT_FALSE(sysop.WaitForExit(500ms));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(sysop.Pid(), SIGTERM), 0);
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(endWithin)))
        << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
}
}  // namespace
