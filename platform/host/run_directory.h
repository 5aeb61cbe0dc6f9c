#pragma once
// Where running doors offer their consoles: one socket per node, node<N>.sock, in the run
// directory TOLVANE_RUN_DIR, by default $XDG_RUNTIME_DIR/tolvane; without XDG_RUNTIME_DIR,
// /run/user/<uid>/tolvane where that is the user's, else .tolvane-run in the user's home, and
// only as a last resort /tmp/tolvane-<uid> (which anyone may make first: then it is refused).
// The file system guards it: the directory is 0770 and must be the door's user's own and not
// writable by everyone; each socket is 0660.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

std::string RunDirectoryPath();
std::string NodeSocketPath(int node);

// Creates the directory when it is missing and checks who owns it; false, with the reason in
// words, when it may not be used.
bool PrepareRunDirectory(std::string& problem);

// For the sysop's client, before it says a word to a door: the run directory's owner when the
// directory may be trusted (a directory, not a link, not writable by everyone, this user's or
// root's; or, named in TOLVANE_RUN_DIR, a board user's under a parent nobody else may write),
// else nothing and the reason in words. A directory that is not there has no owner and no problem.
std::optional<uid_t> TrustedRunDirectoryOwner(std::string& problem);

// The nodes that have a socket in the run directory (live or stale), in order. A directory that
// is not there has none; one that cannot be read has the reason in words in problem.
std::vector<int> NodesWithSockets(std::string& problem);

// The run directory locked (flock on the directory itself, so no file is left behind) while a
// door chooses its node and makes its socket: two doors starting at once never take one node.
// Taking it waits a bounded time for a door that holds it; released at the end of the scope.
class RunDirectoryLock {
public:
    RunDirectoryLock() = default;
    ~RunDirectoryLock();
    RunDirectoryLock(const RunDirectoryLock&) = delete;
    RunDirectoryLock& operator=(const RunDirectoryLock&) = delete;
    // False, with the reason in words, when the lock could not be had in time.
    bool Take(std::string& problem);

private:
    int fd_ = -1;
};
