#pragma once
#include <string>
#include <vector>

// The switches /B, /L, /N, /P and /R on the door's command line.
void ApplyCommandLine();
bool LocalSwitch();  // /L occurred in the last ApplyCommandLine
// The parameters the last ApplyCommandLine had no use for, as given.
const std::vector<std::string>& IgnoredParameters();
bool NodeSwitch();   // /N occurred in the last ApplyCommandLine
void ResetCommandLine();  // as at load: no switch seen

// --help (also /?, -? and -h) and --version: written to the process's standard output; true when one was given.
bool HandleInformationRequest(int argc, char** argv);
