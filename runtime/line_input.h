/*
 * Reads a line from stacked commands or, failing those, the keys.
 */
#pragma once
#include "runtime/short_text.h"

void ReadLine(ShortText<255>& line);
void PopStackedCommand(ShortText<255>& line);
