#pragma once
// What the door tells the world outside its machine (platform/dos/program_status.h): its node,
// the caller, what it is doing, the minutes left, whether the page rings, and how it ended. The
// sysop's consoles and the node list show it.
#include <string_view>

#include "platform/dos/program_status.h"

// "explanation", "menu", "paging", "chat", "ignore screen"; the node, caller and minutes left
// are taken from the door's state each time.
void PublishDoorActivity(std::string_view activity);
void PublishPageRinging(bool ringing);
// The page is over, answered (where the answering key came from) or not.
void PublishPageOver(PageAnswer answer);
void PublishMinutesLeft(int minutes);

// How the door ends, in words ("quit", "chat over", "carrier lost"); the first one said counts.
void SetDoorEnding(std::string_view how);
// An "ERROR: " report: how the door ended when nothing else ended it.
void NoteErrorReport(std::string_view report);
// At the end: the ending given (or, when none was, the signal that ended it, the last error
// report, or "ended"), published and returned.
std::string_view PublishDoorEnding();

void ResetDoorStatus();
