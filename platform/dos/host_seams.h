#pragma once
// The program's outward seams: where what its DOS does leaves the machine for the world outside.
// The host connects each (platform/host/boot.cpp) with a function of its own; a seam not
// connected is absent and the DOS part does without it, as in tests and in a check of the set-up
// made before the machine boots.
#include <string>
#include <string_view>

#include "platform/dos/com_line_description.h"

// Standard error's lines (platform/dos/standard_error.h): written, tried without waiting (false
// when they did not all go), and whether standard error leads anywhere (absent: yes).
using StandardErrorSink = void (*)(std::string_view line);
void ConnectStandardErrorSink(StandardErrorSink sink);
using StandardErrorTryWriter = bool (*)(std::string_view lines);
void ConnectStandardErrorTryWriter(StandardErrorTryWriter writer);
using StandardErrorPlaceCheck = bool (*)();
void ConnectStandardErrorPlaceCheck(StandardErrorPlaceCheck check);

// The speaker's tones and bells (platform/dos/speaker.h), made audible by the sysop's terminal.
using SpeakerSink = void (*)(int frequencyHz);
void ConnectSpeakerSink(SpeakerSink sink);

// Each COM port's line and card in words (platform/dos/com_line_description.h).
using ComLineDescriber = ComLineDescription (*)(int com);
void ConnectComLineDescriber(ComLineDescriber describer);

// The lowest free node, held for this program (platform/dos/program_status.h); 0: none free.
using NodeClaimer = int (*)();
void ConnectNodeClaimer(NodeClaimer claimer);

// Whether a handle a board named is a line the program inherited: a socket or a terminal, open,
// not one the program opened itself (platform/dos/com_port_settings.h). False, with the reason.
using InheritedLineCheck = bool (*)(int handle, std::string& problem);
void ConnectInheritedLineCheck(InheritedLineCheck check);
