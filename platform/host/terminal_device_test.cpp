/*
 * Opens a pseudo-terminal for each test and checks that settings which lead to it by descriptor,
 * by path or through the standard streams are matched to its device number. SetUp takes that
 * number from the slave end for the tests to compare with.
 */
#include "platform/host/terminal_device.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {
struct TerminalDeviceTest : ::testing::Test {
    int master = -1;
    int slave = -1;
    dev_t device{};
    void SetUp() override {
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        struct stat info {};
        ASSERT_EQ(::fstat(slave, &info), 0);
        // st_rdev is the device the node stands for; st_dev would be the file system that holds
        // the node.
        device = info.st_rdev;
    }
    void TearDown() override {
        ::close(master);
        ::close(slave);
        // Runs after a failed test too, so no line setting is left for the next one.
        for (const char* name : {"TOLVANE_COM1", "TOLVANE_COM2", "TOLVANE_COM3", "TOLVANE_COM4"}) ::unsetenv(name);
    }
};

TEST_F(TerminalDeviceTest, TheDeviceBehindADescriptorIsTheTerminalItself) {
    dev_t found{};
    ASSERT_TRUE(TerminalDevice(slave, found));
    EXPECT_EQ(found, device);
}

TEST_F(TerminalDeviceTest, LineSettingsOnTheTerminal) {
    const std::string fd = std::to_string(slave);
    // Copied at once, since ptsname returns a pointer to storage that a later call may overwrite.
    const std::string path = ::ptsname(master);
    struct Case {
        std::string setting;
        bool onTerminal;
    };
    // /dev/null is a character device as well, so it is told apart by its number alone. The sum
    // plus 100 lies above both open descriptors.
    const Case cases[] = {
        {"fd:" + fd, true},
        {"fd:" + fd + ",telnet", true},
        {path, true},
        {"/dev/null", false},
        {"/no/such/device", false},
        {"fd:" + std::to_string(master + slave + 100), false},  // not open
        {"fd:x", false},
        {"fd:" + fd + "x", false},
        {"fd:-1", false},
        {"listen:2323", false},
        {"connect:127.0.0.1:23,telnet", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LineSettingUsesDevice(c.setting, device), c.onTerminal) << c.setting;
}

TEST_F(TerminalDeviceTest, StdioIsTheTerminalOnlyWhenItsDescriptorsAre) {
    EXPECT_FALSE(LineSettingUsesDevice("stdio", device)) << "the test's own stdio is elsewhere";
    const int savedOutput = ::dup(STDOUT_FILENO);
    ::fflush(stdout);
    ::dup2(slave, STDOUT_FILENO);
    // The result is kept and checked only after stdout is restored, so that a failure message does
    // not go to the pseudo-terminal.
    const bool onTerminal = LineSettingUsesDevice("stdio", device);
    ::dup2(savedOutput, STDOUT_FILENO);
    ::close(savedOutput);
    EXPECT_TRUE(onTerminal);
}

TEST_F(TerminalDeviceTest, AnyComPortCounts) {
    EXPECT_FALSE(CallerLineUsesDevice(device));
    ::setenv("TOLVANE_COM1", "listen:2323", 1);
    ::setenv("TOLVANE_COM3", ("fd:" + std::to_string(slave)).c_str(), 1);
    // COM1 has a socket and COM3 the terminal, so the search must go on past the first port that
    // is set.
    EXPECT_TRUE(CallerLineUsesDevice(device));
    ::unsetenv("TOLVANE_COM3");
    EXPECT_FALSE(CallerLineUsesDevice(device));
}
}  // namespace
