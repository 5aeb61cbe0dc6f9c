/*
 * Checks, on real directories, where the run directory lands by default and which directories the
 * client accepts. The functions under test take no path, so each test steers them through the
 * process's environment, which a settings object puts back when the test ends. The second test
 * works through a table: each row that can run gets a parent of its own, has a directory or link
 * made in it as the row says, and then names it in TOLVANE_RUN_DIR.
 */
#include "platform/host/run_directory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/door_test.h"

namespace {
using RunDirectory = DoorTest;

// The run directory's settings as a test sets them, put back as they were at the end.
class RunSettings {
public:
    RunSettings() {
        // The values are copied into strings because a later setenv may overwrite what getenv
        // points to. A variable that is not set gets no entry, which is how the destructor knows
        // to leave it unset.
        for (const char* name : names)
            if (const char* value = std::getenv(name)) saved_.push_back({name, value});
    }
    ~RunSettings() {
        // All three are cleared first, so a variable that only the test had set does not outlive
        // it. This also runs when an ASSERT or a skip leaves the test early.
        for (const char* name : names) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
    void Unset(const char* name) { ::unsetenv(name); }

private:
    // Only these names are put back; a test that sets another must add it here.
    static constexpr const char* names[] = {"TOLVANE_RUN_DIR", "XDG_RUNTIME_DIR", "HOME"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Without XDG_RUNTIME_DIR (a board's daemon, su, sudo -u) the default lies in a directory no
// other user may write in, so nobody can make it first; HOME left by sudo is not believed.
TEST_F(RunDirectory, TheDefaultWithoutARuntimeDirectoryIsOneNoOtherUserCanTakeFirst) {
    RunSettings settings;
    settings.Unset("TOLVANE_RUN_DIR");
    settings.Unset("XDG_RUNTIME_DIR");
    // Were HOME believed, the path would lie straight in /tmp, whose usual mode 01777 fails the
    // permission check below.
    settings.Set("HOME", "/tmp");
    const std::string path = RunDirectoryPath();
    const std::string parent = path.substr(0, path.rfind('/'));
    struct stat info {};
    ASSERT_EQ(::stat(parent.c_str(), &info), 0) << path;
    const passwd* user = ::getpwuid(::geteuid());
    struct stat home {};
    // The home comes from the password database and counts only if this user owns it, so an
    // account whose home is root's "/" has none.
    const bool ownHome = user != nullptr && ::stat(user->pw_dir, &home) == 0 && home.st_uid == ::geteuid();
    if (!ownHome && ::access(("/run/user/" + std::to_string(::geteuid())).c_str(), F_OK) != 0)
        GTEST_SKIP() << "this user has neither /run/user/<uid> nor a home of its own";
    EXPECT_TRUE(info.st_uid == ::geteuid() || info.st_uid == 0) << path;
    // The sticky bit does not help a parent pass: 01777 leaves 022 under this mask, while 0755 and
    // 0700 leave 0.
    EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << path;
    settings.Set("XDG_RUNTIME_DIR", "/somewhere");
    EXPECT_EQ(RunDirectoryPath(), "/somewhere/tolvane");
}

// What the sysop's client trusts before it says a word: the directory's owner, or why not.
TEST_F(RunDirectory, TheClientTrustsADirectoryOfItsOwnOfRootsOrOfABoardUserWhereNobodyElseCouldMakeIt) {
    const passwd* nobody = ::getpwnam("nobody");
    const bool root = ::geteuid() == 0 && nobody != nullptr;
    RunSettings settings;
    enum class Parent { ours, everyones };
    struct Case {
        const char* name;
        Parent parent;
        // 0 means that nothing is made under the parent.
        mode_t mode;
        bool nobodys;    // the directory is given to another user
        bool link;       // the name is a symbolic link to the directory
        std::optional<bool> trusted;  // nothing: no directory, no problem
        const char* problem;
    };
    const Case cases[] = {
        {"our own", Parent::everyones, 0770, false, false, true, ""},
        {"not there", Parent::ours, 0, false, false, std::nullopt, ""},
        {"writable by everyone", Parent::ours, 0777, false, false, false, "is writable by everyone"},
        {"a link to our own", Parent::ours, 0770, false, true, false, "is a symbolic link"},
        {"a board user's under a parent only root writes", Parent::ours, 0770, true, false, true, ""},
        {"another user's where anyone may make it", Parent::everyones, 0770, true, false, false, "belongs to another user"},
    };
    int tried = 0;
    for (const Case& c : cases) {
        if (c.nobodys && !root) continue;
        ++tried;
        const std::string parent = TestDirectory() + "/" + std::to_string(tried);
        ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0);
        if (c.parent == Parent::everyones) {
            ASSERT_EQ(::chmod(parent.c_str(), 01777), 0);
        }
        const std::string target = parent + "/" + (c.link ? "real" : "run");
        if (c.mode != 0) {
            ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
            // The umask trims mkdir's mode: under 022, 0777 would become 0755 and the row would no
            // longer be writable by everyone. chmod sets the mode exactly.
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
            if (c.nobodys) {
                ASSERT_EQ(::chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
            if (c.link) {
                ASSERT_EQ(::symlink("real", (parent + "/run").c_str()), 0);
            }
        }
        settings.Set("TOLVANE_RUN_DIR", parent + "/run");
        std::string problem;
        const std::optional<uid_t> owner = TrustedRunDirectoryOwner(problem);
        // This asks whether the row has an expectation, not whether it is false: refused rows go
        // on to the checks below.
        if (!c.trusted) {
            EXPECT_FALSE(owner) << c.name;
            EXPECT_EQ(problem, "") << c.name;
            continue;
        }
        EXPECT_EQ(owner.has_value(), *c.trusted) << c.name << ": " << problem;
        if (owner) {
            EXPECT_EQ(*owner, c.nobodys ? nobody->pw_uid : ::geteuid()) << c.name;
        }
        if (!*c.trusted) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
        // A refused directory must yield no nodes either; for a trusted one the result is not
        // checked.
        std::vector<int> nodes = NodesWithSockets(problem);
        if (!*c.trusted) {
            EXPECT_TRUE(nodes.empty()) << c.name;
        }
    }
    if (!root) GTEST_SKIP() << "another user's directories need root (chown); tried the user's own cases only";
}
}  // namespace
