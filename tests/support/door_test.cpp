/*
 * Gives each test a scratch directory as its current directory and resets the machine and the
 * door's modules on both sides of the test. SetUp remembers the old directory and enters the new
 * one before the reset; TearDown resets first, goes back and only then removes the scratch
 * directory. Both paths are file-scope variables, so the helpers here work on the directory of the
 * test now running.
 */
#include "support/door_test.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ansi/local_ansi.h"
#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "platform/host/test_machine.h"
#include "config/control_file.h"
#include "door/chat_transcript.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/key_input.h"
#include "runtime/status_line.h"
#include "runtime/sysop_keys.h"

namespace {
std::filesystem::path scratch;
std::filesystem::path previousDirectory;
}  // namespace

void ResetEverything() {
    ResetMachineForTests();
    ResetDoorModules();
}

void ResetDoorModules() {
    ResetDoorState();
    ResetCommandLine();
    ResetLocalAnsiModule();
    ResetKeyInput();
    ResetDoorStatus();
    ResetSysopKeys();
    ResetStatusLine();
    ResetControlFile();
    ResetDoorLog();
    ResetTranscript();
    UartInitAll();
    CommInit();
}

void DoorTest::SetUp() {
    previousDirectory = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, hence the writable string.
    scratch = ::mkdtemp(pattern.data());
    std::filesystem::current_path(scratch);
    ResetEverything();
}

void DoorTest::TearDown() {
    ResetEverything();
    std::filesystem::current_path(previousDirectory);
    std::error_code ignored;
    // With an error_code a failed removal does not throw out of the tear-down.
    std::filesystem::remove_all(scratch, ignored);
}

std::string TestDirectory() { return scratch.string(); }

void WriteTestFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = scratch / name;
    // A name such as "run/a.txt" gets its directory made first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ScreenText() {
    std::string text;
    for (int row = 1; row <= screenLines; ++row) text += ScreenRowText(row) + "\n";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void SetUpStatusLineCaller() {
    door.userFirstName = "JOHN";
    door.userLastName = "SMITH";
    door.doorName = "Tolvane";
    door.nodeNumber = 1;
    door.minutesAllowed = 10;
    door.timeLimitEnforced = true;
    door.minMinutesLeft = 1;
    door.statusRedraw = true;
    SetWindow(1, 1, 80, 24);
}
