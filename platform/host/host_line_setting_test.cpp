/*
 * Checks the setting parser against a table of good and bad texts. Each row goes through
 * ParseHostLineSetting with a fresh setting; a good one must match in every field, a bad one must
 * fail and give a reason. A new form or option needs rows of both sorts here.
 */
#include "platform/host/host_line_setting.h"

#include <gtest/gtest.h>

namespace {
struct Row {
    const char* text;
    bool ok;
    // What a good text names; a bad one leaves these as they are.
    HostLineKind kind = HostLineKind::Unset;
    const char* host = "";
    int port = 0;
    int fd = -1;
    const char* path = "";
    bool telnet = false;
};

// Near misses sit beside the good texts: port 0 may listen but not be called, 65536 is one past
// the highest port, and telnet goes with stdio but not with a device path.
constexpr Row rows[] = {
    {"", true, HostLineKind::Unset, "", 0, -1, "", false},
    {"stdio", true, HostLineKind::Stdio, "", 0, -1, "", false},
    {"stdio,telnet", true, HostLineKind::Stdio, "", 0, -1, "", true},
    {"fd:7", true, HostLineKind::Fd, "", 0, 7, "", false},
    {"fd:0,telnet", true, HostLineKind::Fd, "", 0, 0, "", true},
    {"listen:2323", true, HostLineKind::Listen, "", 2323, -1, "", false},
    {"listen:0", true, HostLineKind::Listen, "", 0, -1, "", false},
    {"listen:0.0.0.0:23,telnet", true, HostLineKind::Listen, "0.0.0.0", 23, -1, "", true},
    {"listen:[::1]:2323", true, HostLineKind::Listen, "::1", 2323, -1, "", false},
    {"connect:bbs.example:23,telnet", true, HostLineKind::Connect, "bbs.example", 23, -1, "", true},
    {"/dev/ttyS0", true, HostLineKind::Tty, "", 0, -1, "/dev/ttyS0", false},
    {"/dev/ttyS1,io=2F8,irq=3", true, HostLineKind::Tty, "", 0, -1, "/dev/ttyS1", false},
    {"listen:2323,io=3E8,telnet", true, HostLineKind::Listen, "", 2323, -1, "", true},
    {"fd:", false},
    {"fd:3x", false},
    {"fd:-1", false},
    {"listen:", false},
    {"listen:65536", false},
    {"listen::23", false},
    {"listen:port", false},
    {"connect:23", false},
    {"connect:host:0", false},
    {"connect:host:", false},
    {"/dev/ttyS0,telnet", false},
    {"COM1", false},
    {",telnet", false},
    {"stdio,telent", false},
    {"stdio,iq=5", false},
    {"listen:23,speed=9600", false},
    {"fd:3,baud=9600", false},
    {"stdio,", true, HostLineKind::Stdio, "", 0, -1, "", false},
    {"STDIO", false},
};

TEST(HostLineSetting, ParsesEveryFormAndRejectsTheRest) {
    for (const Row& row : rows) {
        HostLineSetting setting;
        std::string error;
        // A wrong outcome ends the test at that row, while a wrong field below is reported and the
        // next rows still run.
        ASSERT_EQ(ParseHostLineSetting(row.text, setting, error), row.ok) << row.text;
        // For a bad text only the presence of a reason is checked, not its wording or what is left
        // in the setting.
        if (!row.ok) {
            EXPECT_FALSE(error.empty()) << row.text;
            continue;
        }
        EXPECT_EQ(setting.kind, row.kind) << row.text;
        EXPECT_EQ(setting.host, row.host) << row.text;
        EXPECT_EQ(setting.port, row.port) << row.text;
        EXPECT_EQ(setting.fd, row.fd) << row.text;
        EXPECT_EQ(setting.path, row.path) << row.text;
        EXPECT_EQ(setting.telnet, row.telnet) << row.text;
    }
}
}  // namespace
