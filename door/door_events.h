#pragma once
// The moments of the door's flow that the sysop hears of: each is a line of the log
// (runtime/door_log.h) and a change of the status the sysop's consoles and the node list show
// (runtime/door_status.h).
#include <string_view>

void DoorStarted();
void DoorExplains();
void DoorShowsMenu();
void PageBegins();
void PageAnswered();  // a key at the console or at an attached one answers the page
void PageAnsweredWithChat();  // the sysop's Alt-C answers it
void PageIgnored();
void ChatBegins();
void ChatEnded(int lines);  // how long it took, and how many lines were typed
// The door's end, given the way it ended when the flow knows it ("quit", "chat over"); the
// exit handler logs it.
void DoorEnds(std::string_view how);
