#pragma once
// Helpers for the drop-file tests: drop files written as the boards write them (CR LF line ends),
// the realistic samples under dropfiles/testdata, and running a reader as the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dropfiles/drop_file.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/speaker.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "support/door_test.h"

using Lines = std::vector<std::string>;

// A replacement for one line, numbered from 1 as the formats number them.
struct LineEdit {
    int line;
    std::string text;
};

inline std::string DosText(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

inline Lines Edited(Lines lines, const std::vector<LineEdit>& edits) {
    for (const LineEdit& edit : edits) {
        if (static_cast<std::size_t>(edit.line) > lines.size()) lines.resize(static_cast<std::size_t>(edit.line));
        lines[static_cast<std::size_t>(edit.line - 1)] = edit.text;
    }
    return lines;
}

inline Lines FirstLines(Lines lines, std::size_t count) {
    if (lines.size() > count) lines.resize(count);
    return lines;
}

inline std::string FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/dropfiles/testdata/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing sample " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample's lines, split at its CR LF line ends.
inline Lines FixtureLines(const std::string& name) {
    const std::string bytes = FixtureBytes(name);
    Lines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The board set-up the control file's defaults give, with the board type chosen.
inline void UseBoard(std::uint8_t boardType) {
    door.boardType = boardType;
    door.maxTime = 999;
    door.nodeNumber = 1;
    door.comPort = 1;
}

inline int ReadDropFileAsProgram() {
    return RunProgram([] { ReadDropFile(); });
}

// A line-oriented drop file: its board type, the name the reader opens and a realistic sample.
struct DropFileFormat {
    std::uint8_t boardType;
    const char* fileName;
    const char* sample;
};

inline Lines SampleLines(const DropFileFormat& format) { return FixtureLines(format.sample); }

// Writes the lines as the format's drop file and reads it as the program would.
inline void ReadLinesAs(const DropFileFormat& format, const Lines& lines) {
    WriteTestFile(format.fileName, DosText(lines));
    UseBoard(format.boardType);
    ASSERT_EQ(ReadDropFileAsProgram(), 0);
}

// A named change to the sample and what the reader must make of it.
struct EditCase {
    const char* name;
    std::vector<LineEdit> edits;
    void (*check)();
};

inline void CheckEdits(const DropFileFormat& format, const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        ReadLinesAs(format, Edited(SampleLines(format), c.edits));
        c.check();
    }
}

inline int BellCount() {
    int bells = 0;
    for (const SpeakerEvent& event : SpeakerEvents())
        if (event.frequencyHz == bellEvent) ++bells;
    return bells;
}
