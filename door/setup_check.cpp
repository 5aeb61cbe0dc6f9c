/*
 * Reads the set-up through the same calls for control file and drop file each time, then prints
 * what was found and whether the door would run. RunSetUpCheck runs ReadAsAStartDoes as a program
 * of its own, and progress tells afterwards how far that came, which decides the sections that can
 * be shown. The Describe functions append text to one string, while findings gather in separate
 * lists for notes, warnings and problems. Only the problems and an unfinished reading change the
 * verdict and the exit code.
 */
#include "door/setup_check.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "comm/comm_front.h"
#include "config/command_line.h"
#include "config/control_file.h"
#include "door/chat_door.h"
#include "door/startup.h"
#include "dropfiles/drop_file.h"
#include "platform/base/host_text.h"
#include "platform/dos/clock.h"
#include "platform/dos/com_line_description.h"
#include "platform/dos/com_port_settings.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/parameters.h"
#include "platform/dos/standard_output.h"
#include "rip/screen_check.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"

namespace {
// How far the reading came: a set-up report can end it at either file.
struct Progress {
    bool controlFileRead = false;
    bool dropFileRead = false;
    DoorState afterControlFile;  // the settings before a drop file overrides any
};
// Global because RunProgram takes a function without arguments; ReadAsAStartDoes fills it and
// RunSetUpCheck reads it once the run is over.
Progress progress;

// Each flag is set only after its read has returned, so a read that ends the run leaves its own
// flag and the later ones false.
void ReadAsAStartDoes() {
    TakeBuiltInSetUp();
    ReadControlFile(chatDoorControlFile);
    progress.controlFileRead = true;
    // Copied between the two reads: the settings are described from this copy, the caller and the
    // line from door as it stands after the drop file.
    progress.afterControlFile = door;
    // The check must not stop to ask for a name at the console, so a local logon may leave the
    // name empty; DescribeCaller allows for that.
    ReadDropFile(LocalName::notAsked);
    progress.dropFileRead = true;
}

// Upper-case digits with no prefix: 0x3F8 gives "3F8".
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// lineEnds is a set of bits, one for each kind of line end met. CR LF and LF together give "CR LF
// and LF line ends", and 0 gives "no line ends".
std::string LineEndWords(std::uint8_t lineEnds) {
    constexpr std::array<std::pair<std::uint8_t, const char*>, 3> names = {
        {{lineEnd::crLf, "CR LF"}, {lineEnd::lineFeed, "LF"}, {lineEnd::cr, "CR"}}};
    std::string words;
    for (const auto& [bit, name] : names)
        if ((lineEnds & bit) != 0) words += (words.empty() ? "" : " and ") + std::string(name);
    return words.empty() ? "no line ends" : words + " line ends";
}

// Files that are not DOS text read as DOS text. LF alone is what every Linux board writes: worth
// a note, said once for all such files; other line ends are unusual enough for a warning.
void NoteLineEnds(const std::string& file, std::uint8_t lineEnds, std::vector<std::string>& lineFeedFiles,
                  std::vector<std::string>& warnings) {
    // With the CR LF bit masked out, nothing is left for a pure DOS file or for one with no line
    // ends at all, and neither is mentioned.
    if ((lineEnds & ~lineEnd::crLf) == 0) return;
    // An exact comparison, not a bit test: a file that mixes CR LF and LF fails it and gets the
    // warning instead of the note.
    if (lineEnds == lineEnd::lineFeed)
        lineFeedFiles.push_back(file);
    else
        warnings.push_back(file + ": " + LineEndWords(lineEnds) + ", not DOS ones; read line by line all the same");
}

// Expects at least one file, which the caller checks; two are joined as "A and B" to share one
// sentence.
std::string LineFeedNote(const std::vector<std::string>& files) {
    std::string names;
    for (std::size_t i = 0; i < files.size(); ++i) names += (i == 0 ? "" : " and ") + files[i];
    return names + ": LF line ends, as Linux boards write them; read as DOS text";
}

// A board set up for the other of the two DOOR files: the one it wrote lies where the other was
// looked for.
struct OtherDropFile {
    // The row applies only when door has this board type.
    BoardType boardType;
    std::string_view expected;
    std::string_view found;
    std::string_view readsIt;  // the BBSTYPE that reads the file found
};
// One row for each direction of the mix-up; other board types match no row and so add no problem.
constexpr OtherDropFile otherDropFiles[] = {
    {boardDoor32, "DOOR32.SYS", "DOOR.SYS", "DOORSYS"},
    {boardDoorSys, "DOOR.SYS", "DOOR32.SYS", "DOOR32"},
};

// Called only when the drop file was not read to its end, so a stray second file beside a working
// one is never reported.
void NoteOtherDropFile(std::vector<std::string>& problems) {
    for (const OtherDropFile& other : otherDropFiles) {
        // A row counts only if the expected file is absent and the other one is there. The names
        // are appended to dropFilePath directly, so the path has to bring its own separator.
        if (door.boardType != other.boardType || DosFileExists(door.dropFilePath + std::string(other.expected)) ||
            !DosFileExists(door.dropFilePath + std::string(other.found)))
            continue;
        problems.push_back(HostFullPathForDosName(door.dropFilePath + std::string(other.found)) + " lies where " +
                           std::string(other.expected) + " was expected: BBSTYPE " + std::string(other.readsIt) +
                           " reads it, or the board writes " + std::string(other.expected));
    }
}

std::string OnOff(bool on) { return on ? "yes" : "no"; }

void Row(std::string& out, std::string_view name, std::string_view value) {
    std::string row = "  " + std::string(name);
    // Values start after 14 characters, indent included: "COMPORT" makes 9 and gets 5 blanks. The
    // size plus one keeps at least one blank after a name too long for the column.
    row.resize(std::max<std::size_t>(row.size() + 1, 14), ' ');
    out += row + std::string(value) + "\n";
}

// Takes the state as a parameter so that it can show the copy made after the control file; reading
// door here would mix in values from the drop file.
void DescribeSettings(std::string& out, const DoorState& set) {
    out += "Control file " + LastControlFile().fileName + " (" + LineEndWords(LastControlFile().lineEnds) + ")\n";
    Row(out, "BBSTYPE", std::string(BoardTypeWord(set.boardType)) + " (board type " + std::to_string(set.boardType) + ")");
    Row(out, "SYSOPFIRST", HostText(set.sysopFirstName));
    Row(out, "SYSOPLAST", HostText(set.sysopLastName));
    Row(out, "BBSNAME", HostText(set.bbsName));
    Row(out, "PAUSECODE", HostText(set.pauseCode));
    Row(out, "MAXTIME", std::to_string(set.maxTime));
    // Zero is a setting with a meaning of its own, not a page of no length, so it gets its own
    // words.
    Row(out, "PAGEWAIT", set.pageWaitSeconds == 0 ? "0: a page rings three cycles (18 seconds)"
                                                  : std::to_string(set.pageWaitSeconds) + " seconds a page rings at most");
    Row(out, "STATUS", set.statusLineEnabled ? "ON" : "OFF");
    Row(out, "CHATSTYLE", set.chatStyle == chatLines ? "LINES: a line of its own for each side, \"Name: text\""
                                                     : "SHARED: one line both sides type into");
    Row(out, "STATFORE", std::to_string(set.statusForeground));
    Row(out, "STATBACK", std::to_string(set.statusBackground));
    // The name of the row itself changes with the setting, unlike the yes and no rows around it.
    Row(out, set.localColor ? "COLOR" : "MONO", set.localColor ? "colours shown on the local screen" : "local screen in its own colours");
    Row(out, "COLOR1", OnOff(set.color1));
    Row(out, "FOSSIL", set.useFossil ? "yes: the line through the FOSSIL driver" : "no: the door's own UART driver");
    Row(out, "COMPORT", std::to_string(set.comPort));
    Row(out, "LOCKBAUD", std::to_string(set.lockedBaud));
    // The arrays count from 0 and the names from 1, so entry 0 is shown as PORT1, its address in
    // hexadecimal and its IRQ in decimal.
    for (std::size_t i = 0; i < set.portAddresses.size(); ++i)
        Row(out, "PORT" + std::to_string(i + 1), Hex(set.portAddresses[i]) + " " + std::to_string(set.portIrqs[i]));
    std::string parameters;
    // Starts at 1 and includes ParamCount(); these are the parameters RunSetUpCheck handed over,
    // without the program's name and --check.
    for (int i = 1; i <= ParamCount(); ++i) parameters += (i > 1 ? " " : "") + ParamStr(i);
    out += "Command line " + (parameters.empty() ? std::string("(none)") : parameters) + "\n";
    if (!set.dropFilePath.empty()) Row(out, "/P", HostFullPathForDosName(set.dropFilePath));
    if (NodeSwitch())
        Row(out, "/N", set.nodeNumber == 0 ? "0 (or TOLVANE_NODE=auto): the lowest node no running door holds, at the start"
                                           : "node " + std::to_string(set.nodeNumber));
    if (LocalSwitch()) Row(out, "/L", "local logon");
    if (set.graphicsOverride != 0) Row(out, "/R", "the caller taken as RIP");
}

// Also called when the drop file stopped the reading, so it works from the findings recorded so
// far and must not assume a complete caller.
void DescribeDropFile(std::string& out) {
    const DropFileFindings& found = LastDropFile();
    // Comes first because a local logon has no drop file to look for, and the words for an empty
    // hostPath would mislead here.
    if (door.boardType == boardLocal) {
        out += "No drop file: the local logon asks the caller's name at the console (not asked here)\n";
        return;
    }
    if (found.hostPath.empty()) {
        out += "No drop file for this board type\n";
        return;
    }
    out += "Drop file " + found.hostPath + " (" + LineEndWords(found.lineEnds) + ")\n";
    for (const DropFileSource& source : found.sources) {
        // Padded by the same rule as in Row, so that these lines stand in the same column as the
        // rest of the report.
        std::string where = "  " + source.where + ":";
        where.resize(std::max<std::size_t>(where.size() + 1, 14), ' ');
        out += where + source.text + " -> " + source.fields + "\n";
    }
}

void DescribeCaller(std::string& out) {
    out += "The caller\n";
    const std::string name = door.userFirstName.str() + (door.userLastName.empty() ? "" : " " + door.userLastName.str());
    // An empty name is expected only at a local logon, where nobody was asked; for other board
    // types the value is left blank.
    Row(out, "name", name.empty() && door.boardType == boardLocal ? "(asked at the console)" : HostText(name));
    Row(out, "node", std::to_string(door.nodeNumber));
    Row(out, "minutes", std::to_string(door.minutesAllowed) + " (MAXTIME " + std::to_string(door.maxTime) + ")");
    // Either source is enough: the mode from the drop file or the /R switch.
    const bool rip = door.graphicsMode == graphicsRip || door.graphicsOverride != 0;
    // The number and name shown are the mode as read, even when /R overrides it. The override is
    // tested first, so /R is named also where the mode was RIP already; a mode that is RIP by
    // itself gets no addition.
    Row(out, "graphics", std::to_string(door.graphicsMode) + ", " + GraphicsName(door.graphicsMode) +
                             (door.graphicsOverride != 0 ? "; RIP by /R"
                              : rip                      ? ""
                                                         : "; a start asks the terminal for RIP"));
    Row(out, "security", std::to_string(door.securityLevel));
    // A locked rate of 0 means that the line is not locked, and the bracket is left out.
    Row(out, "speed", std::to_string(door.baudRate) +
                          (door.lockedBaud != 0 ? " (locked at " + std::to_string(door.lockedBaud) + ")" : ""));
}

// The caller's line and the driver that would serve it; what would keep the door from its caller
// goes into problems.
void DescribeLine(std::string& out, std::vector<std::string>& problems) {
    // Returns before comPort is looked at, since a local logon uses no port and must not be
    // charged with one that is missing.
    if (door.localMode) {
        out += "Local mode: a start opens no line\n";
        return;
    }
    const int com = door.comPort;
    const std::string port = "COM" + std::to_string(com);
    out += port + " (the caller's port)\n";
    const ComLineDescription line = DescribeComLine(com);
    Row(out, "line", line.line.empty() ? "none" : line.setting + ": " + line.line);
    // A problem with the line does not end the description: the driver is still worked out below,
    // so one run can report both.
    if (!line.problem.empty()) problems.push_back(line.problem);

    SetPortTable(door.portAddresses, door.portIrqs);
    SelectLineDriver();
    // The addresses and IRQs below concern the door's own driver, so with FOSSIL neither the port
    // check nor the comparison with the card is made.
    if (door.useFossil) {
        Row(out, "driver", "the FOSSIL driver");
        return;
    }
    if (const std::string problem = CommPortProblem(door.comPort); !problem.empty()) {
        Row(out, "driver", "the door's own UART driver");
        problems.push_back(problem);
        return;
    }
    // COM2 uses entry 1 of the tables. Nothing here tests the range, so this has to stay below the
    // return for an unusable port.
    const std::size_t i = static_cast<std::size_t>(com - 1);
    const std::string table = Hex(door.portAddresses[i]) + " IRQ " + std::to_string(door.portIrqs[i]);
    const std::string card = Hex(line.cardBase) + " IRQ " + std::to_string(line.cardIrq);
    Row(out, "driver", "the door's own UART driver, at " + table + " (PORT" + std::to_string(com) + ")");
    Row(out, "card", "at " + card);
    // Comparing the finished texts covers address and IRQ at once: "2F8 IRQ 3" and "2F8 IRQ 5"
    // differ, and both appear in the message as compared.
    if (table != card)
        problems.push_back(port + ": PORT" + std::to_string(com) + " says " + table + ", but the card sits at " +
                           card + " (set by ,io= and ,irq= in " + ComSettingName(com) + ")");
}

void List(std::string& out, std::string_view title, const std::vector<std::string>& items) {
    // An empty list leaves out its title too, so callers need no test of their own.
    if (items.empty()) return;
    out += std::string(title) + "\n";
    for (const std::string& item : items) {
        std::string indented = "  ";
        // An item may hold several lines; those after the first are indented by four blanks
        // instead of two, which shows that they belong to the same item.
        for (char c : item) indented += c == '\n' ? std::string("\n    ") : std::string(1, c);
        out += indented + "\n";
    }
}
}  // namespace

// Expects only the arguments after --check. Returns 0 if the door would run as set up and 1
// otherwise, so a script can use the result.
int RunSetUpCheck(int argc, char** argv) {
    std::vector<std::string> parameters;
    for (int i = 0; i < argc; ++i) parameters.emplace_back(argv[i]);
    SetProgramParameters(parameters);
    // This and the clock have to be settled before RunProgram, because the reading happens inside
    // it.
    KeepLogClosed();
    UseVirtualClock(12 * 3600, 0);  // the reports' pauses cost nothing: nobody reads the local screen
    // Cleared first, since the flags must speak for this run alone.
    progress = Progress{};
    RunProgram(&ReadAsAStartDoes);

    std::string out;
    std::vector<std::string> lineFeedFiles;
    std::vector<std::string> warnings;
    std::vector<std::string> problems;       // the door would not reach its caller
    std::vector<std::string> setUpProblems;  // it would, but not as the sysop means it
    if (progress.controlFileRead) {
        DescribeSettings(out, progress.afterControlFile);
        NoteLineEnds(LastControlFile().fileName, LastControlFile().lineEnds, lineFeedFiles, warnings);
        for (const UnknownControlLine& unknown : LastControlFile().unknownLines)
            setUpProblems.push_back(LastControlFile().fileName + " " + DescribeUnknownLine(unknown));
        // A screen that is missing or broken shows the caller an error line or a broken scene.
        for (std::string_view screen : doorScreens)
            if (const std::string problem = ScreenFileProblem(screen); !problem.empty())
                setUpProblems.push_back(problem);
    }
    // A drop file that stops the start is shown as far as it was read.
    if (progress.controlFileRead) {
        // Needs only the control file read, as the board type is known from then on; the caller's
        // section further down waits for the whole drop file.
        DescribeDropFile(out);
        NoteLineEnds(LastDropFile().hostPath, LastDropFile().lineEnds, lineFeedFiles, warnings);
        if (!progress.dropFileRead) NoteOtherDropFile(problems);
        // A mistyped switch is only a warning: it leaves the verdict and the exit code as they
        // are.
        for (const std::string& ignored : IgnoredParameters())
            warnings.push_back("command line: " + ignored + " is no switch of this door; ignored");
    }
    if (progress.dropFileRead) {
        DescribeCaller(out);
        DescribeLine(out, problems);
        // The time limit fires at the first status update: such a caller would get one screen and that line.
        if (door.minutesAllowed < door.minMinutesLeft)
            problems.push_back("the caller has " + std::to_string(door.minutesAllowed) + " minutes (MAXTIME " +
                               std::to_string(door.maxTime) +
                               "): the door would end at its first status update, \"Time limit exceeded\"");
        out += "Log " + LogFileName() + " (--check writes nothing there)\n";
    }
    List(out, "Reports, as a start shows them", SetUpReports());
    if (!lineFeedFiles.empty()) List(out, "Notes", {LineFeedNote(lineFeedFiles)});
    List(out, "Warnings", warnings);
    // From here setUpProblems holds both kinds for one list, the lesser ones first. problems keeps
    // its own entries, because the verdict below still has to tell them apart.
    setUpProblems.insert(setUpProblems.end(), problems.begin(), problems.end());
    List(out, "Problems", setUpProblems);
    // The merged list is tested, so a single unknown control line is enough for exit code 1
    // although the door would start.
    const bool wouldRun = progress.dropFileRead && setUpProblems.empty();
    // The order of the tests matters: an unfinished reading outranks every problem, and one that
    // keeps the caller out outranks a mere set-up fault. With only a broken screen file, the last
    // sentence is the one printed.
    out += wouldRun                  ? "The door would run.\n"
           : !progress.dropFileRead  ? "The door would stop at set-up.\n"
           : !problems.empty()       ? "The door would not reach its caller.\n"
                                     : "The door would run, but not as set up: see the problems.\n";
    // Names and values from the files are in the letters the screen shows; whatever else a
    // report quotes, its control codes reach the sysop's terminal as '?', never as escape sequences.
    std::string shown;
    // Cut at the line feeds and joined again, because HostSafeText would turn those into '?' as
    // well. For "ab\ncd" the pieces end at 2 and 5; the last has no line feed and gets none added,
    // and at becomes 6, which ends the loop.
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = std::min(out.find('\n', at), out.size());
        shown += HostSafeText(std::string_view(out).substr(at, end - at)) + (end < out.size() ? "\n" : "");
        at = end + 1;
    }
    WriteStandardOutput(shown);
    return wouldRun ? 0 : 1;
}
