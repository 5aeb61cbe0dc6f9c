// The sysop's seat itself, tried on the shell: whatever the door's tests read through it must be
// what the program really drew.
#include "support/pty_sysop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/scratch_directory.h"

namespace {
using namespace std::chrono_literals;

// The script is a single argument of sh -c, so the doubled backslashes in the tests reach the
// shell's printf, which turns \033 into ESC.
PtySysopOptions Shell(const std::string& script, std::vector<std::string> environment = {}) {
    return {{"/bin/sh", "-c", script}, std::move(environment), "", {}};
}

// Waits, bounded, for a process that is not ours to end; a pidfd is readable once it has ended.
bool EndsWithin(int pidfd, std::chrono::milliseconds timeout) {
    // A timeout (0) and a failed poll (-1) both count as not ended; with 0ms the call only asks
    // and does not wait.
    pollfd fd{pidfd, POLLIN, 0};
    return ::poll(&fd, 1, static_cast<int>(timeout.count())) == 1;
}

TEST(PtySysop, ReadsTextColoursAndTheExitCode) {
    // The three octal bytes at the end are the UTF-8 form of one block character, which must come
    // back as one cell.
    PtySysop sysop(Shell("printf 'plain\\n\\033[1;31mred\\033[0m \\033[44;93mbright on blue\\033[0m\\n\\342\\226\\210'; exit 3"));
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_EQ(sysop.ExitCode(), 3);
    EXPECT_EQ(sysop.RowText(1), "plain");
    EXPECT_EQ(sysop.RowText(2), "red bright on blue");
    EXPECT_EQ(sysop.RowText(3), "█");
    EXPECT_EQ(sysop.CellAt(1, 3).character, U'█');
    // CellAt takes the column first, then the row, both from 1.
    const SysopCell red = sysop.CellAt(1, 2);
    EXPECT_EQ(red.character, U'r');
    EXPECT_EQ(red.foreground, 1);
    EXPECT_TRUE(red.bold);
    // -1 is a colour the program never set, as opposed to 0, which is black.
    EXPECT_EQ(red.background, -1);
    // "red " fills columns 1 to 4, so column 5 holds the "b". SGR 93 is bright yellow, 8 + 3 = 11,
    // and 44 is background 4.
    const SysopCell bright = sysop.CellAt(5, 2);
    EXPECT_EQ(bright.foreground, 11);
    EXPECT_EQ(bright.background, 4);
    EXPECT_EQ(sysop.CellAt(1, 1).foreground, -1);
}

TEST(PtySysop, TypedKeysReachTheProgramOnItsControllingTerminal) {
    // Opening /dev/tty fails without a controlling terminal, so the read proves there is one.
    PtySysop sysop(Shell("read line < /dev/tty; printf 'got:%s:%s' \"$line\" \"$ANSWER\"", {"ANSWER=42"}));
    sysop.Type("hello\r");
    ASSERT_TRUE(sysop.WaitForText("got:hello:42"));
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_EQ(sysop.RowText(1), "hello") << "the terminal's own echo";
    EXPECT_EQ(sysop.CursorRow(), 2);
    // "got:hello:42" is 12 characters long, which leaves the cursor in column 13.
    EXPECT_EQ(sysop.CursorColumn(), 13);
}

TEST(PtySysop, RunsInTheGivenDirectory) {
    const ScratchDirectory directory;
    PtySysop sysop({{"/bin/sh", "-c", "pwd"}, {}, directory.Path(), {}});
    // Symbolic links in the scratch path are resolved first, to match a pwd that prints the
    // resolved path.
    EXPECT_TRUE(sysop.WaitForText(std::filesystem::canonical(directory.Path()).string()));
    EXPECT_TRUE(sysop.WaitForExit());
}

TEST(PtySysop, ModesAndTheAlternateScreenAsTheProgramLeftThem) {
    {
        PtySysop sysop(Shell("printf '\\033[?1049h\\033[?25lin the alternate screen'; stty raw -echo; exit 0"));
        ASSERT_TRUE(sysop.WaitForExit());
        EXPECT_TRUE(sysop.AlternateScreen());
        EXPECT_FALSE(sysop.CursorVisible());
        EXPECT_FALSE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    }
    {
        // The x is drawn on the alternate screen only, so it must be gone from row 1 after the
        // switch back.
        PtySysop sysop(Shell("printf '\\033[?1049hx\\033[?25l\\033[?25h\\033[?1049l'; saved=$(stty -g); stty raw; stty \"$saved\"; exit 0"));
        ASSERT_TRUE(sysop.WaitForExit());
        EXPECT_FALSE(sysop.AlternateScreen());
        EXPECT_TRUE(sysop.CursorVisible());
        EXPECT_EQ(sysop.RowText(1), "") << "the normal screen is back as it was";
    }
}

TEST(PtySysop, WaitsAreBoundedAndNothingOutlivesTheSeat) {
    pid_t program = -1;
    int childFd = -1;
    {
        // The word after the number shows that the whole number has arrived.
        PtySysop sysop(Shell("sleep 60 & echo child $! started; read never"));
        ASSERT_TRUE(sysop.WaitForText(" started"));
        program = sysop.Pid();
        const std::string row = sysop.RowText(1);
        // From "child 1234 started" the part after the first space is "1234 started"; stol stops
        // at the next space and gives 1234.
        const long child = std::stol(row.substr(row.find(' ') + 1));
        // Opened while the child still runs, the pidfd stays tied to that process even if its
        // number is reused later.
        childFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        ASSERT_GE(childFd, 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(sysop.WaitForText("never shown", 200ms));
        EXPECT_FALSE(sysop.WaitForExit(200ms));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(sysop.ExitCode(), -1);
        EXPECT_FALSE(EndsWithin(childFd, 0ms));
    }
    // Signal 0 only tests whether the process exists. It would still succeed on a zombie, so -1
    // shows the reaping too.
    EXPECT_EQ(::kill(program, 0), -1) << "the program is ended and reaped";
    EXPECT_TRUE(EndsWithin(childFd, 5s)) << "what it started went with its group";
    ::close(childFd);
}

TEST(PtySysop, AProgramThatCannotStartEndsWith127) {
    PtySysop sysop({{"/no/such/program"}, {}, "", {}});
    ASSERT_TRUE(sysop.WaitForExit());
    // 127 is also the shell's own code for a command it cannot find.
    EXPECT_EQ(sysop.ExitCode(), 127);
}
}  // namespace
