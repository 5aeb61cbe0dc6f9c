// The sysop's terminal: taking it over and handing it back, drawing the text screen on it and
// reading its keys. How a cell looks is sysop_terminal_style.cpp, the speaker sysop_terminal_sound.cpp.

#include "platform/host/sysop_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <term.h>  // defines the capability names (lines, columns ...) as macros
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/utf8.h"
#include "platform/dos/clock.h"
#include "platform/dos/host_notes.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/speaker.h"
#include "platform/dos/text_screen.h"
#include "platform/host/host_pollers.h"
#include "platform/host/sysop_terminal_output.h"
#include "platform/host/sysop_terminal_sound.h"
#include "platform/host/sysop_terminal_style.h"
#include "platform/host/sysop_terminal_view.h"
#include "platform/host/terminal_device.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_restore.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::uint64_t redrawIntervalUs = 15'000;  // while text arrives; the program's idling draws at once
constexpr std::uint64_t escapeWaitMs = 50;          // an Esc with nothing after it within this is the Esc key
constexpr std::size_t readChunkBytes = 256;
constexpr int readsPerPump = 16;

struct Terminal {
    bool active = false;
    bool gone = false;  // the terminal hung up: neither read nor drawn any more
    int outputFd = -1;  // non-blocking: see sysop_terminal_output.h
    int inputFd = -1;   // non-blocking
    std::FILE* output = nullptr;  // where curses writes
    std::FILE* input = nullptr;
    SCREEN* screen = nullptr;
    termios original{};
    bool console = false;
    bool utf8 = false;
    TerminalColours colours;
    TerminalView view;
    TerminalFrame frame;
    std::vector<ScreenCell> drawn;  // the frame the terminal shows
    bool drawnValid = false;
    std::uint64_t drawnChanges = 0;
    std::uint64_t lastDrawUs = 0;
    int cursorVisibility = -1;
    TerminalKeyDecoder decoder;
    std::uint64_t lastByteMs = 0;
    std::vector<PcKey> keys;
    std::string previousLocale;
    struct sigaction previousWinch {};
};
Terminal terminal;
volatile std::sig_atomic_t resized = 0;
bool exitHookRegistered = false;

void OnResize(int) { resized = 1; }

// ncursesw writes UTF-8 only in a UTF-8 locale; nothing else of the program depends on it.
bool SelectUtf8Locale() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    terminal.previousLocale = current != nullptr ? current : "C";
    for (const char* name : {"", "C.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
            return true;
    std::setlocale(LC_CTYPE, terminal.previousLocale.c_str());
    return false;
}

void SetUpColours() {
    terminal.colours = {};
    if (!has_colors() || start_color() == ERR) return;
    terminal.colours = ChooseColours(COLORS, COLOR_PAIRS);
    for (int fg = 0; fg < ForegroundsShown(terminal.colours); ++fg)
        for (int bg = 0; bg < pcBackgrounds; ++bg)
            if (const short pair = PairNumber(terminal.colours, fg, bg); pair != 0)
                init_pair(pair, CursesForeground(fg), CursesBackground(bg));
}

void PutCell(int row, int column, ScreenCell cell) {
    const CellStyle style = StyleCell(cell, terminal.colours, terminal.utf8);
    const wchar_t glyph[2] = {static_cast<wchar_t>(style.glyph), 0};
    cchar_t drawnCell;
    setcchar(&drawnCell, glyph, style.attributes, style.pair, nullptr);
    mvwadd_wch(stdscr, row - 1, column - 1, &drawnCell);
}

bool SameCell(ScreenCell a, ScreenCell b) { return a.character == b.character && a.attribute == b.attribute; }

void Draw() {
    const int cursorColumn = CursorScreenColumn();
    const int cursorRow = CursorScreenRow();
    FollowCursor(terminal.view, cursorColumn, cursorRow);
    TerminalFrame& frame = terminal.frame;
    ComposeFrame(terminal.view, &ScreenCellAt, cursorColumn, cursorRow, frame);
    if (terminal.drawn.size() != frame.cells.size()) terminal.drawnValid = false;
    terminal.drawn.resize(frame.cells.size());
    for (int row = 1; row <= frame.height; ++row)
        for (int column = 1; column <= frame.width; ++column) {
            const std::size_t i = static_cast<std::size_t>((row - 1) * frame.width + (column - 1));
            if (terminal.drawnValid && SameCell(terminal.drawn[i], frame.cells[i])) continue;
            terminal.drawn[i] = frame.cells[i];
            PutCell(row, column, frame.cells[i]);
        }
    terminal.drawnValid = true;
    const bool cursorShown = frame.cursorRow != 0;
    if (cursorShown) wmove(stdscr, frame.cursorRow - 1, frame.cursorColumn - 1);
    if (const int visibility = CursorHidden() || !cursorShown ? 0 : 1; visibility != terminal.cursorVisibility) {
        curs_set(visibility);
        terminal.cursorVisibility = visibility;
    }
    wrefresh(stdscr);
    terminal.drawnChanges = ScreenChangeCount();
    terminal.lastDrawUs = MonotonicUs();
    if (!SendTerminalOutput()) terminal.gone = true;
}

// The terminal's size, for curses (which writes into a pipe and cannot ask).
void TakeTerminalSize() {
    winsize size{};
    if (::ioctl(terminal.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    terminal.view.height = LINES;
    terminal.view.width = COLS;
}

void FollowResize() {
    resized = 0;
    TakeTerminalSize();
    werase(stdscr);  // what an earlier size's layout left beyond this one's
    clearok(curscr, TRUE);
    terminal.drawnValid = false;
    Draw();
}

void DeliverKeys() {
    for (const PcKey& key : terminal.keys) {
        if (key.scanCode != 0)
            KeyboardPushExtended(key.scanCode);
        else
            KeyboardPush(key.ascii);
    }
    terminal.keys.clear();
}

void ReadKeys() {
    std::array<std::uint8_t, readChunkBytes> buffer;
    for (int i = 0; i < readsPerPump; ++i) {
        const ssize_t got = ::read(terminal.inputFd, buffer.data(), buffer.size());
        if (got > 0) {
            for (ssize_t b = 0; b < got; ++b) FeedTerminalByte(terminal.decoder, buffer[b], terminal.keys);
            terminal.lastByteMs = MonotonicMs();
            if (static_cast<std::size_t>(got) < buffer.size()) break;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) terminal.gone = true;  // hung up
        break;
    }
    if (TerminalKeyPending(terminal.decoder)) {
        if (MonotonicMs() - terminal.lastByteMs >= escapeWaitMs)
            FlushTerminalKeys(terminal.decoder, terminal.keys);
        else
            MachineWakeBy((terminal.lastByteMs + escapeWaitMs) * 1000);  // a lone Esc is a key then
    }
    DeliverKeys();
}

void CollectTerminal(std::vector<pollfd>& fds) {
    if (!terminal.active || terminal.gone) return;
    fds.push_back({terminal.inputFd, POLLIN, 0});
    CollectTerminalOutput(fds);
}

// A frame is drawn only once the terminal has taken the last one.
void PumpTerminal(bool idle) {
    if (!terminal.active || terminal.gone) return;
    ReadKeys();
    if (terminal.gone) return;
    if (!SendTerminalOutput()) terminal.gone = true;
    if (terminal.gone || !TerminalOutputDrained()) return;
    if (resized != 0) FollowResize();
    if (ScreenChangeCount() != terminal.drawnChanges &&
        (idle || MonotonicUs() - terminal.lastDrawUs >= redrawIntervalUs))
        Draw();
}

}  // namespace

// A bell for a terminal on hold is not kept: it would ring long after the page.
void SoundOnSysopTerminal(int frequencyHz) {
    if (!terminal.active || terminal.gone || !TerminalOutputDrained()) return;
    SoundOnTerminal(terminal.outputFd, terminal.console, frequencyHz);
    if (!SendTerminalOutput()) terminal.gone = true;
}

namespace {

// A capability's string, or nullptr when the terminal lacks it.
const char* TerminfoString(const char* capability) {
    const char* value = tigetstr(capability);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : nullptr;
}

std::string* resetCollector = nullptr;
int CollectResetByte(int c) {
    resetCollector->push_back(static_cast<char>(c));
    return c;
}

// What endwin would send, kept for a crash: attributes off, cursor shown, normal screen back.
std::string ResetBytes() {
    std::string bytes;
    resetCollector = &bytes;
    for (const char* capability : {"sgr0", "cnorm", "rmcup"}) {
        if (const char* value = TerminfoString(capability)) tputs(value, 1, CollectResetByte);
    }
    resetCollector = nullptr;
    return bytes;
}

bool UsesAlternateScreen() {
    const char* rmcup = TerminfoString("rmcup");
    return rmcup != nullptr && *rmcup != '\0';
}


// A DOS program's screen stays when it ends; a terminal with an alternate screen takes the door's
// screen away with it. So the window's text is written once more on the normal screen, plain, up
// to its last line with text: the sysop still reads how the door ended ("Carrier Dropped, returning
// to BBS.", "De-initializing fossil.", an "ERROR: " report).
void LeaveLastScreen() {
    const WindowRect window{1, 1, screenColumns, screenLines - 1};
    int lastRow = 0;
    for (int row = window.top; row <= window.bottom; ++row)
        if (!ScreenRowText(row).empty()) lastRow = row;
    std::string text;
    for (int row = window.top; row <= lastRow; ++row) {
        int lastColumn = 0;
        for (int column = 1; column <= screenColumns; ++column)
            if (ScreenCellAt(column, row).character != ' ') lastColumn = column;
        for (int column = 1; column <= lastColumn; ++column) {
            AppendUtf8(text, CellGlyph(ScreenCellAt(column, row).character, terminal.utf8));
        }
        text += "\r\n";
    }
    QueueTerminalOutput(text);
}

bool CanAddressCursor() { return TerminfoString("cup") != nullptr; }

void ReleaseFiles() {
    if (terminal.output != nullptr) CloseTerminalOutput();
    if (terminal.outputFd >= 0) ::close(terminal.outputFd);
    if (terminal.input != nullptr)
        std::fclose(terminal.input);
    else if (terminal.inputFd >= 0)
        ::close(terminal.inputFd);
    terminal.output = terminal.input = nullptr;
    terminal.outputFd = terminal.inputFd = -1;
}

void RestoreHostState() {
    ::sigaction(SIGWINCH, &terminal.previousWinch, nullptr);
    std::setlocale(LC_CTYPE, terminal.previousLocale.c_str());
}

bool ScreenDisabled() {
    const char* setting = std::getenv("TOLVANE_SYSOP_SCREEN");
    return setting != nullptr && ::strcasecmp(setting, "off") == 0;
}

std::string notOpenedReason;

bool NotOpened(std::string reason) {
    notOpenedReason = std::move(reason);
    return false;
}

// The modes curses would set in raw mode, set here as curses writes into a pipe: raw keys (Ctrl-C,
// Ctrl-S and the rest are keys of the PC keyboard, not terminal controls; Enter arrives as the
// carriage return the PC gives), no echo, no newline translation of what curses writes.
void SetKeyModes() {
    raw();
    noecho();
    nonl();
    termios modes = terminal.original;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(terminal.outputFd, TCSANOW, &modes);
}
}  // namespace

const std::string& SysopTerminalMissingReason() { return notOpenedReason; }

bool SysopTerminalOpen() {
    if (terminal.active) return true;
    if (ScreenDisabled()) return NotOpened("the sysop's screen is off (TOLVANE_SYSOP_SCREEN=off)");
    terminal = Terminal{};
    terminal.outputFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal.outputFd < 0)
        return NotOpened(::isatty(STDIN_FILENO) ? "the door has no controlling terminal"
                                                : "the door has no controlling terminal, and standard input is not a terminal");
    dev_t device{};
    if (!TerminalDevice(terminal.outputFd, device) || CallerLineUsesDevice(device) ||
        ::tcgetattr(terminal.outputFd, &terminal.original) != 0) {
        ReleaseFiles();
        return NotOpened("its terminal is the caller's line");
    }
    // Started in the background of a job-control shell: the terminal is the shell's (or another
    // job's), and taking it would change its modes under them.
    if (::tcgetpgrp(terminal.outputFd) != ::getpgrp()) {
        ReleaseFiles();
        PostHostNote("the local screen is kept in memory: the door runs in the background of its terminal");
        return NotOpened("the door runs in the background of its terminal");
    }
    terminal.inputFd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    terminal.output = terminal.inputFd >= 0 ? OpenTerminalOutput(terminal.outputFd) : nullptr;
    terminal.input = terminal.output != nullptr ? ::fdopen(terminal.inputFd, "r") : nullptr;
    if (terminal.input == nullptr) {
        ReleaseFiles();
        return NotOpened("its terminal cannot be read");
    }

    terminal.utf8 = SelectUtf8Locale();
    // Our own resize handler, in place before ncurses looks, so that ncurses leaves it alone.
    struct sigaction onResize {};
    onResize.sa_handler = OnResize;
    onResize.sa_flags = SA_RESTART;  // a resize must not break off a write to the terminal
    sigemptyset(&onResize.sa_mask);
    ::sigaction(SIGWINCH, &onResize, &terminal.previousWinch);

    terminal.screen = newterm(nullptr, terminal.output, terminal.input);
    if (terminal.screen == nullptr || !CanAddressCursor()) {
        if (terminal.screen != nullptr) {
            endwin();
            delscreen(terminal.screen);
            FinishTerminalOutput("");
        }
        ::tcsetattr(terminal.outputFd, TCSANOW, &terminal.original);
        RestoreHostState();
        ReleaseFiles();
        return NotOpened("its terminal cannot show the screen (TERM)");
    }
    set_term(terminal.screen);
    TakeTerminalSize();
    SetKeyModes();
    typeahead(-1);  // never hold a redraw back because a key is waiting
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    SetUpColours();
    terminal.console = IsVirtualConsole(terminal.outputFd);

    ArmTerminalRestore(terminal.outputFd, terminal.original, ResetBytes(), terminal.console);
    if (!exitHookRegistered) {
        std::atexit([] { SysopTerminalClose(); });
        exitHookRegistered = true;
    }
    terminal.active = true;
    ConnectHostPoller({.collect = &CollectTerminal, .pump = &PumpTerminal});
    Draw();
    return true;
}

void SysopTerminalClose() {
    if (!terminal.active) return;
    // The last words of the exit path ("De-initializing fossil.", a carrier message) come after
    // the last idle: show them before the terminal is handed back.
    if (!terminal.gone && TerminalOutputDrained() && ScreenChangeCount() != terminal.drawnChanges) Draw();
    terminal.active = false;
    DisconnectHostPoller(&PumpTerminal);
    ConsoleToneSet(terminal.outputFd, terminal.console, 0);
    const bool alternateScreen = UsesAlternateScreen();
    endwin();
    if (!terminal.gone) {
        if (alternateScreen) LeaveLastScreen();
        FinishTerminalOutput(ResetBytes());
    }
    ::tcsetattr(terminal.outputFd, TCSANOW, &terminal.original);
    DisarmTerminalRestore();
    delscreen(terminal.screen);
    terminal.screen = nullptr;
    RestoreHostState();
    ReleaseFiles();
}
