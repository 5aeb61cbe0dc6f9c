/*
 * Turns the steps of the door's flow into log lines and published status. The start and the
 * screens only publish and a chat's end only logs, while a page does both when it begins and when
 * it is ignored. PageBegins publishes the ringing, and each of the three ways a page can end
 * publishes how it was answered.
 */
#include "door/door_events.h"

#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/sysop_keys.h"
#include "runtime/status_line.h"

namespace {
std::uint64_t chatStartMs = 0;

}  // namespace

void DoorStarted() {
    PublishMinutesLeft(MinutesLeft());
    PublishDoorActivity("starting");
}

void DoorExplains() { PublishDoorActivity("explanation"); }
void DoorShowsMenu() { PublishDoorActivity("menu"); }

void PageBegins() {
    LogEvent("page");
    PublishDoorActivity("paging");
    PublishPageRinging(true);
}

void PageAnswered() {
    const bool attached = NextKeyOrigin() == KeyOrigin::attached;
    LogEvent(attached ? "answered at an attached console" : "answered at the console");
    PublishPageOver(attached ? PageAnswer::attached : PageAnswer::console);
}

void PageAnsweredWithChat() {
    // Unlike PageAnswered, this writes no log line.
    PublishPageOver(SysopChatOrigin() == KeyOrigin::attached ? PageAnswer::attached : PageAnswer::console);
}

void PageIgnored() {
    LogEvent("ignored");
    PublishPageOver(PageAnswer::unanswered);
    PublishDoorActivity("ignore screen");
}

void ChatBegins() {
    chatStartMs = MonotonicMs();
    PublishDoorActivity("chat");
}

void ChatEnded(int lines) {
    // Needs the time ChatBegins stored; 125900 ms is cut to 125 s and logged as 2 min 5 s.
    const std::uint64_t seconds = (MonotonicMs() - chatStartMs) / 1000;
    LogEvent("chat ended after " + std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s, " +
             std::to_string(lines) + (lines == 1 ? " line" : " lines"));
}

void DoorEnds(std::string_view how) { SetDoorEnding(how); }
