#pragma once
// The sysop's seat in a whole-program test: the program runs under a pseudo-terminal that is its
// controlling terminal (the sysop's terminal), keys are typed into it, and what it draws is read
// through a terminal emulator (libvterm, 80x25 unless asked otherwise) cell by cell. Every wait is bounded by a
// wall-clock timeout; the destructor kills the program's process group, so nothing outlives the
// test.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

struct SysopCell {
    char32_t character = U' ';
    int foreground = -1;  // palette index, or -1 for the terminal's default colour
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

struct PtySysopOptions {
    std::vector<std::string> argv;         // argv[0] is the program's path
    std::vector<std::string> environment;  // NAME=value; TERM, LANG and (with a working
                                           // directory) TOLVANE_RUN_DIR there are added unless given
    std::string workingDirectory;          // empty: the test's current directory
    std::vector<int> inheritedFds;         // descriptors (above 2) the program keeps, e.g. for fd:N
    bool nullStandardIo = false;           // standard input and output on /dev/null, as a board in
                                           // the sysop's terminal may start the door
    int rows = 25;                         // the terminal's size
    int columns = 80;
};

inline constexpr std::chrono::milliseconds ptyDefaultTimeout{10'000};

class PtySysop {
public:
    explicit PtySysop(const PtySysopOptions& options);
    ~PtySysop();
    PtySysop(const PtySysop&) = delete;
    PtySysop& operator=(const PtySysop&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    void Type(std::string_view bytes);
    // The terminal goes away, as when its window is closed: the master side is closed and the
    // program's session gets a hang-up. The screen keeps what was drawn until then.
    void CloseTerminal();
    // The terminal stops taking output, as with Scroll Lock or XOFF (held), and goes on again.
    void HoldOutput(bool held);
    // The window is resized: the emulator's screen and the pseudo-terminal's size (the program gets
    // SIGWINCH).
    void Resize(int rows, int columns);

    // Reads the program's output until the condition holds, the program has ended (and its last
    // output is read) or the timeout passes; answers the condition.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = ptyDefaultTimeout);
    // The UTF-8 text appears anywhere on the screen (within one row).
    bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = ptyDefaultTimeout);
    bool WaitForExit(std::chrono::milliseconds timeout = ptyDefaultTimeout);
    bool Exited() const { return exited_; }
    int ExitCode() const;  // the exit status, 128 + signal when killed, -1 while running

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    SysopCell CellAt(int column, int row) const;  // 1-based
    std::string RowText(int row) const;           // UTF-8, trailing blanks removed
    std::string ScreenText() const;               // every row, each ended by "\n"
    int CursorColumn() const;                     // 1-based
    int CursorRow() const;
    bool CursorVisible() const { return cursorVisible_; }
    bool AlternateScreen() const { return alternateScreen_; }
    int Bells() const { return bells_; }

    const termios& InitialModes() const { return initialModes_; }
    termios CurrentModes() const;
    const std::string& Output() const { return output_; }  // every byte the program wrote

    // Reads what the program wrote within timeoutMs into the emulator.
    void Pump(int timeoutMs);

private:
    friend struct PtySysopCallbacks;
    void Reap(bool wait);
    void Drain();

    int rows_ = 25;
    int columns_ = 80;
    int master_ = -1;
    int slave_ = -1;  // kept open so the modes stay readable after the program ends
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    termios initialModes_{};
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool alternateScreen_ = false;
    bool cursorVisible_ = true;
    int bells_ = 0;
    std::string output_;
};

// The modes that matter to a shell after the program: input, output, control, local flags, and
// the read timing.
bool SameTerminalModes(const termios& a, const termios& b);
