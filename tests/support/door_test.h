#pragma once
// A fresh machine and door for every test: virtual clock, no sysop terminal, every module back
// to its load state.
#include <gtest/gtest.h>

#include <string>

struct DoorTest : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
};

// Resets every module of the machine and the door, as at program load.
void ResetEverything();
// Only the door's modules (its state, the command line, the comm front, ...), the machine as it is.
void ResetDoorModules();

// A scratch directory for the test's files, removed at tear-down; the current directory while
// the test runs.
std::string TestDirectory();
void WriteTestFile(const std::string& name, const std::string& bytes);

// The text screen's rows, joined by line ends, the blank rows at its end left out.
std::string ScreenText();

// A caller JOHN SMITH on node 1 with 10 minutes and the time limit on, the status line to be drawn
// below a window of rows 1 to 24: what the status-line tests start from.
void SetUpStatusLineCaller();
