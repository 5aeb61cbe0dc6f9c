/*
 * Turns the program parameters into fields of the shared door state and a few file-local flags,
 * and answers help and version requests from the raw argv. ApplyCommandLine clears what an earlier
 * call left and then walks the parameters in order, so a later switch overwrites an earlier one.
 * Whatever neither ApplySwitch nor IsLogonNode accepts is kept for the sysop and logged.
 * HandleInformationRequest touches none of this state, so it needs no ApplyCommandLine before it.
 */
#include "config/command_line.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/dos/parameters.h"
#include "platform/dos/standard_output.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"
#include "runtime/text_file.h"

namespace {
bool localSwitch = false;
// Holds the parameters in the case they were typed, not the upper-cased copies used for matching.
std::vector<std::string> ignoredParameters;
// Tells a node number of 0 that was asked for from one nobody set. TOLVANE_NODE=auto sets it too,
// so true does not prove that /N was typed.
bool nodeSwitch = false;

constexpr char switchMark = '/';
constexpr char directorySeparator = '\\';
constexpr std::uint8_t ripWithoutProbe = 4;
constexpr std::string_view nodeVariable = "TOLVANE_NODE";

constexpr std::string_view versionText = "Tolvane 1.0\n";
// Written out unchanged as one literal. The command line test holds each line to 80 columns and
// looks for a list of topics, so a new or reworded line has to satisfy both.
constexpr std::string_view usageText =
    "Usage: tolvane [switches]\n"
    "A sysop chat door for RIP callers. The BBS starts it in a directory that holds\n"
    "tolvane.ctl and the screens; it reads the caller from the BBS's drop file.\n"
    "\n"
    "Switches (either case):\n"
    "  /Bspeed  lock the line speed, whatever the drop file says; /B alone unlocks it\n"
    "  /L       local mode: the name is asked at the console, no drop file is read\n"
    "  /Nnode   node number (it also names DORINFOn.DEF); without it, the node that\n"
    "           DOOR.SYS or DOOR32.SYS gives; /N0 takes the lowest node no running\n"
    "           door holds (as does TOLVANE_NODE=auto, for front ends that cannot\n"
    "           number their callers)\n"
    "  /Pdir    directory of the drop file, as /PC:\\BBS\\NODE1 or as a host path,\n"
    "           /P/srv/bbs/node1\n"
    "  /R       take the caller's terminal as RIP without probing it\n"
    "  A first parameter that is a plain number is the node of a local logon.\n"
    "\n"
    "Serial lines, one environment variable per port, TOLVANE_COM1 .. TOLVANE_COM4:\n"
    "  stdio              the door's standard input and output\n"
    "  fd:N               a socket or tty the BBS hands over as descriptor N\n"
    "  listen:PORT        wait for one caller on PORT, loopback only\n"
    "  listen:HOST:PORT   wait for one caller on the address HOST\n"
    "  connect:HOST:PORT  connect to HOST:PORT\n"
    "  /dev/ttyS0         a serial device (any tty path), raw at the line speed\n"
    "  Add \",telnet\" to speak the telnet protocol; on fd: the door answers the\n"
    "  caller's telnet but opens no negotiation (the BBS had it).\n"
    "  Add \",io=2E8\" or \",irq=5\" to set the jumpers of the port's serial card.\n"
    "  A port without a variable has no device.\n"
    "\n"
    "Drives: TOLVANE_DRIVE_C .. TOLVANE_DRIVE_Z name the host directory of a DOS\n"
    "drive (the host's root when unset). DOS names match host files in any case.\n"
    "\n"
    "Files read:\n"
    "  tolvane.ctl, or quil.ctl when it is missing: the control file, in the current\n"
    "  directory\n"
    "  the drop file, by the control file's BBSTYPE:\n"
    "    DOORSYS, WC30   DOOR.SYS          QUICK, RBBS   DORINFOn.DEF (n: the node)\n"
    "    PCB12           PCBOARD.SYS       PCB14, PCB15  PCBOARD.SYS (newer layout)\n"
    "    WWIV            CHAIN.TXT         CALLINFO      CALLINFO.BBS\n"
    "    PHOENIX         INFO.BBS          SPITFIRE      SFDOORS.DAT\n"
    "    2AM             JUMPER.DAT        LOCAL, SYSOP  none (LOCAL asks the name)\n"
    "    DOOR32          DOOR32.SYS: the caller on the descriptor it names (comm\n"
    "                    type 1 or 2), unless TOLVANE_COMn names the port's line;\n"
    "                    type 0 is local unless TOLVANE_COMn names one\n"
    "  the screens: tolvane.rip, page.rip, tv0.rip, tv1.rip, tv2.rip, sysop.rip\n"
    "\n"
    "Requests answered without starting the door:\n"
    "  --check [switches]\n"
    "             read tolvane.ctl, the drop file and the screens as a start\n"
    "             would (no line, no log), show what they say and what is wrong;\n"
    "             exit code 0 when the door would run as set up, 1 when not\n"
    "  --check-screen [--format] FILE...\n"
    "             check RIP screens: RIPscrip 1.54 and the door's limits (--format:\n"
    "             RIPscrip only); exit code 0 when all pass, 1 on findings, 2 when\n"
    "             a file cannot be read\n"
    "  --help     this text (also /?, -? and -h)\n"
    "  --version  the door's name and version\n"
    "\n"
    "The sysop's console, for a door that runs without a terminal:\n"
    "  --sysop [NODE]  attach this terminal to the door on NODE; Ctrl-] detaches;\n"
    "             exit code 1 when no door runs there. Without NODE: the only running\n"
    "             door, or the one whose caller pages, else the desk of every door\n"
    "             (a page rings there; a node's number or Enter attaches, Ctrl-]\n"
    "             comes back, q leaves)\n"
    "  --nodes    list the running doors\n"
    "  --replay FILE  play a recording of TOLVANE_RECORD at this terminal\n"
    "  Sysop keys, at the console and attached alike: Alt-H hang up on the caller,\n"
    "  Alt-C start the chat, Alt-A/Up give 5/1 minutes, Alt-T/Down take 5/1, F1\n"
    "  show these keys.\n"
    "  TOLVANE_RUN_DIR      the consoles' sockets, node<N>.sock (default\n"
    "                       $XDG_RUNTIME_DIR/tolvane, else /run/user/<uid>/tolvane\n"
    "                       or ~/.tolvane-run)\n"
    "  TOLVANE_PAGE_COMMAND run with /bin/sh -c when a page begins, is answered and\n"
    "                       is over unanswered; it gets TOLVANE_EVENT (page,\n"
    "                       answered, unanswered), TOLVANE_NODE, TOLVANE_CALLER,\n"
    "                       TOLVANE_RUN_DIR and TOLVANE_ANSWERED_BY\n"
    "  TOLVANE_SYSOP_SCREEN=off  keep the local screen in memory, even when the door\n"
    "                       has a terminal\n"
    "\n"
    "The log: TOLVANE_LOG names the file (tolvane.log in the door's directory when\n"
    "unset; \"off\" for none). TOLVANE_TRANSCRIPT=DIR writes each chat into DIR as a\n"
    "UTF-8 text file (node, caller and start in its name; each line with its time\n"
    "and speaker). TOLVANE_RECORD=DIR records the session there for support: the\n"
    "sysop's screen as an asciicast v2 file (asciinema play, or tolvane --replay)\n"
    "and the bytes sent to the caller beside it.\n"
    "\n"
    "The board's end: when the process that started the door ends, the door ends\n"
    "as on SIGHUP; TOLVANE_END_WITH_BOARD=off keeps it running (for boards that\n"
    "start doors through a wrapper that exits).\n"
    "\n"
    "Chasing a fault: TOLVANE_TRACE=ports,irq,lines (any of them, or all) traces the\n"
    "port accesses, the interrupts and the caller's lines, one line per event, to\n"
    "the file TOLVANE_TRACE_FILE names (appended) or else to standard error.\n"
    "\n"
    "Exit codes: 0 on every orderly end (the caller leaves or hangs up, the time\n"
    "runs out, a set-up report, a signal, the board's end); 1 when the door never\n"
    "ran (no control file, or a local logon without a keyboard); 3 when the\n"
    "emulated machine failed on the host.\n";

// Matched exactly, case included: --HELP is not a help request.
constexpr std::string_view helpRequests[] = {"--help", "/?", "-?", "-h"};

// False for a letter this door has no switch for.
bool ApplySwitch(char letter, std::string_view argument) {
    // The letters are compared in upper case only; ApplyCommandLine has converted the whole
    // parameter by then. The argument is everything behind the letter, and switches that need none
    // ignore it, so /LOCAL acts as /L.
    switch (letter) {
        // An argument that is no number counts as 0, and 0 means unlocked: /B and /BFAST both
        // unlock the speed. A leading $ marks hexadecimal, so /B$4B00 locks 19200.
        case 'B': door.lockedBaud = TextToNumber(argument); break;
        case 'L': localSwitch = true; break;
        case 'N':
            // Only the low eight bits survive the cast: /N300 gives 300 - 256 = 44.
            door.nodeNumber = static_cast<std::uint8_t>(TextToNumber(argument));
            nodeSwitch = true;
            break;
        case 'P':
            // Replaces the whole path, so of two /P switches the last one counts.
            door.dropFilePath = argument;
            // The path must end in a backslash: C:\BBS becomes C:\BBS\, and /P alone leaves just
            // the backslash. The test for empty comes first because an empty path has no last
            // character to look at. A forward slash at the end does not count as the separator, so
            // a host path ending in one gets a backslash behind it.
            if (door.dropFilePath.empty() || door.dropFilePath[door.dropFilePath.size() - 1] != directorySeparator)
                door.dropFilePath += directorySeparator;
            break;
        case 'R': door.graphicsOverride = ripWithoutProbe; break;
        default: return false;
    }
    return true;
}

// The local logon's node: a plain number as the first parameter.
bool IsLogonNode(int index, std::string_view parameter) { return index == 1 && TextToNumber(parameter) > 0; }
}  // namespace

// Speed, node and graphics override are not cleared here: without a switch for them they keep what
// was set before, such as the control file's LOCKBAUD. The directory and the ignored list are
// cleared here because ResetCommandLine resets only the two flags.
void ApplyCommandLine() {
    ResetCommandLine();
    door.dropFilePath.clear();
    ignoredParameters.clear();
    for (int i = 1; i <= ParamCount(); ++i) {
        // The copy makes /b9600 and /B9600 equal, but it upper-cases the argument too, so a
        // directory given with /P is stored in capitals. The list and the log below go back to
        // ParamStr for the original spelling.
        const ShortText<255> parameter = ToUpper(ParamStr(i));
        // A lone slash has no letter to look up, so it is handled as a plain parameter. In //N5
        // the letter is the second slash, which ApplySwitch refuses.
        const bool isSwitch = parameter.size() >= 2 && parameter[0] == switchMark;
        // A parameter shaped like a switch is judged by ApplySwitch alone, any other by
        // IsLogonNode alone. A plain number in first place is only passed over here, not stored;
        // in second place it lands in the ignored list.
        if (isSwitch ? ApplySwitch(parameter[1], parameter.view().substr(2)) : IsLogonNode(i, parameter)) continue;
        // Boards pass switches of their own: kept out of the way, but the sysop can see them.
        ignoredParameters.push_back(ParamStr(i));
        LogEvent("command line: " + ParamStr(i) + " is no switch of this door; ignored");
    }
    // A front end that starts one door per connection cannot number its callers: the door takes
    // a free node itself, as with /N0.
    if (!nodeSwitch && GetEnvironment(std::string(nodeVariable)) == "auto") {
        // Reached only without /N, so an explicit switch wins over the variable. The value must be
        // exactly "auto" in lower case.
        door.nodeNumber = 0;
        nodeSwitch = true;
    }
}

// The reference is to the list itself, so the next ApplyCommandLine changes what the caller sees
// through it.
const std::vector<std::string>& IgnoredParameters() { return ignoredParameters; }

bool LocalSwitch() { return localSwitch; }
bool NodeSwitch() { return nodeSwitch; }

// Leaves the ignored list and the door's fields alone; those last until ApplyCommandLine or
// another writer changes them.
void ResetCommandLine() {
    localSwitch = false;
    nodeSwitch = false;
}

// Only the first argument is looked at, so --help behind another switch is not answered here. True
// means the text has already been written.
bool HandleInformationRequest(int argc, char** argv) {
    // Has to come before the string_view below, which may not be built from a null pointer.
    if (argc < 2 || argv[1] == nullptr) return false;
    const std::string_view first = argv[1];
    if (std::find(std::begin(helpRequests), std::end(helpRequests), first) != std::end(helpRequests)) {
        WriteStandardOutput(usageText);
        return true;
    }
    if (first == "--version") {
        WriteStandardOutput(versionText);
        return true;
    }
    return false;
}
