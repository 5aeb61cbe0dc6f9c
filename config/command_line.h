#pragma once
// The switches /B, /L, /N, /P and /R on the door's command line.
void ApplyCommandLine();
bool LocalSwitch();  // /L occurred in the last ApplyCommandLine
bool NodeSwitch();   // /N occurred in the last ApplyCommandLine
void ResetCommandLine();  // as at load: no switch seen

// --help and --version: written to the process's standard output; true when one was given.
bool HandleInformationRequest(int argc, char** argv);
