#pragma once
// What each COM port (1..4) would be connected to, in words for the sysop: the host knows its
// lines and the machine its serial cards, so the host fills this in before the program starts.
// Describing a line opens nothing.
#include <cstdint>
#include <string>

struct ComLineDescription {
    std::string setting;  // what names the line ("TOLVANE_COM1=stdio", "handle 5 of the drop file"); empty: none
    std::string line;     // the line in words; empty when there is none
    std::string problem;  // why no line would come up (no setting, or one that names no line)
    std::uint16_t cardBase = 0;  // where the port's serial card sits on the bus
    std::uint8_t cardIrq = 0;
};

// Without a describer, every port has no line.
ComLineDescription DescribeComLine(int com);
