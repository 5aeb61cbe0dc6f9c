#pragma once
// The readers of the boards' drop files, and the local logon; each called only by ReadDropFile.
#include <cstdint>
#include <string_view>

#include "platform/base/short_text.h"

void ReadDoorSys();
void ReadDoor32Sys();
void ReadDorinfo();
void ReadPcboardSys12();
void ReadPcboardSys();
void ReadChainTxt();
void ReadCallinfoBbs();
void ReadInfoBbs();
void ReadSfdoorsDat();
void ReadJumperDat();
void LocalLogon();
// What the local logon sets besides the caller's name: the node, local mode, the minutes, the
// security level and the graphics mode.
void TakeLocalLogonSetUp();

// PCBOARD.SYS helpers.
double MbfToReal(const std::uint8_t bytes[4]);
std::uint8_t PcbMinutesLeft(const std::uint8_t record[128]);
ShortText<255> TrimName(std::string_view text);
