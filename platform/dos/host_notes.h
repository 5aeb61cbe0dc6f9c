#pragma once
// What the machine's host has to tell the sysop about how the program runs (the local screen kept
// in memory because the door runs in the background of its terminal): lines for the program's
// log. The program connects its log when it has one; notes posted before then wait for it.
#include <string_view>

using HostNoteSink = void (*)(std::string_view note);
void ConnectHostNotes(HostNoteSink sink);

void PostHostNote(std::string_view note);
