#pragma once
// The host's description of each COM port's line and serial card, for the program's set-up check
// (platform/dos/com_line_description.h). Connected before the program starts, so a check that
// runs before the machine boots has it too.
#include "platform/dos/com_line_description.h"

ComLineDescription DescribeHostLine(int com);
