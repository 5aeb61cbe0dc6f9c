#pragma once
#include "platform/base/short_text.h"

// A line typed by either side, or the next piece of a line typed with ";" between commands.
void ReadLine(ShortText<255>& line);
void PopStackedCommand(ShortText<255>& line);
// A line of the chat: what was typed, ";" included (a chat line is no command), the PC's letters
// of the upper half kept.
void ReadChatLine(ShortText<255>& line);
