// `tolvane --check-screen` as a sysop runs it: the real binary, before any machine boots, with
// its report on standard output and its exit code.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto runWithin = std::chrono::seconds(20);

// An exitCode of -1 means no normal exit: the pipe could not be made, or a signal ended the
// process.
struct DoorRun {
    int exitCode = -1;
    std::string out;
};

// Runs the binary in a child process with its standard output on a pipe, collects the output until
// it ends and then reaps the child. Standard error is not captured.
DoorRun RunDoor(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {TOLVANE_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into words, which must stay unchanged until execv has used them.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    DoorRun run;
    const Clock::time_point deadline = Clock::now() + runWithin;
    for (;;) {
        // Worked out anew each turn, so the 20 seconds cover the whole run and not each read.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{out[0], POLLIN, 0};
        // The child is killed on a time-out so that waitpid below cannot block; exitCode then
        // becomes -1.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        // Zero means end of output. It can come only because the parent has closed its own write
        // end of the pipe.
        if (got <= 0) break;
        run.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CheckScreen, TheShippedScreensPass) {
    std::vector<std::string> screens, expected;
    std::string report;
    for (const char* name : {"tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip", "sysop.rip"}) {
        screens.push_back(std::string(TOLVANE_SOURCE_DIR) + "/demo/" + name);
        report += screens.back() + ": valid RIPscrip 1.54 within the door's limits\n";
    }
    // Added after the loop, so the option gets no line in the expected report.
    screens.insert(screens.begin(), "--check-screen");
    const DoorRun run = RunDoor(screens);
    EXPECT_EQ(run.exitCode, 0);
    // Compares the whole output, so a missing, extra or reordered line fails too.
    EXPECT_EQ(run.out, report);
}

TEST(CheckScreen, FindingsGiveOneAndAFileThatCannotBeReadGivesTwo) {
    const ScratchDirectory directory;
    // The second line ends in a bare exclamation mark, its 15th character, hence 2:15 in the
    // finding.
    directory.Write("page.rip", "!|*\r\n!|c0F|@0A0AWow!\r\n!|#|#|#\r\n");
    const std::string page = directory.Path() + "/page.rip";

    const DoorRun findings = RunDoor({"--check-screen", page});
    EXPECT_EQ(findings.exitCode, 1);
    EXPECT_NE(findings.out.find(page + ":2:15: door: an unescaped ! in text"), std::string::npos) << findings.out;
    EXPECT_EQ(findings.out.find(": format: "), std::string::npos) << findings.out;

    // With --format the door's own rules are left out, so the same page passes.
    const DoorRun formatOnly = RunDoor({"--check-screen", "--format", page});
    EXPECT_EQ(formatOnly.exitCode, 0);
    EXPECT_EQ(formatOnly.out, page + ": valid RIPscrip 1.54\n");

    // tv0.rip was not written to the directory. The readable page is still reported, but the exit
    // code is 2.
    const DoorRun missing = RunDoor({"--check-screen", "--format", page, directory.Path() + "/tv0.rip"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, page + ": valid RIPscrip 1.54\n" + directory.Path() + "/tv0.rip: cannot be opened\n");
}
}  // namespace
