#pragma once
// The door's own flow from start-up to the end.
void RunChatDoor();
