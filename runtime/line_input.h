#pragma once
#include "platform/base/short_text.h"

void ReadLine(ShortText<255>& line);
void PopStackedCommand(ShortText<255>& line);
