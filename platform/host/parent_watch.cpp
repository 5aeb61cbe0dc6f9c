#include "platform/host/parent_watch.h"

#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/pc/machine.h"

void WatchParent(pid_t parentAtStart) {
    const char* setting = std::getenv("TOLVANE_END_WITH_BOARD");
    if (setting != nullptr && ::strcasecmp(setting, "off") == 0) return;
    // Linux sends the signal when the parent ends from now on; a parent that ended since the
    // process started has already handed it to another (init or a subreaper).
    if (::prctl(PR_SET_PDEATHSIG, SIGHUP) != 0) return;
    if (::getppid() != parentAtStart) NoteTerminationSignal(SIGHUP);
}
