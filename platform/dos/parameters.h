#pragma once
// The program's command-line parameters, numbered from 1 as DOS splits them (blank-separated).
#include <span>
#include <string>
#include <string_view>
#include <vector>

int ParamCount();
std::string ParamStr(int index);  // empty outside 1..ParamCount()
void SetProgramParameters(const std::vector<std::string>& parameters);

// A variable of the program's environment; empty when unset.
std::string GetEnvironment(const std::string& name);

// A request (one of the words) works wherever it stands on the command line: the first one found
// moves to argv[1], the other arguments keep their order after it. False when there is none.
bool RequestToFront(int argc, char** argv, std::span<const std::string_view> words);
