#pragma once
// The program's command-line parameters, numbered from 1 as DOS splits them (blank-separated).
#include <string>
#include <vector>

int ParamCount();
std::string ParamStr(int index);  // empty outside 1..ParamCount()
void SetProgramParameters(const std::vector<std::string>& parameters);

// A variable of the program's environment; empty when unset.
std::string GetEnvironment(const std::string& name);
