/*
 * Runs a program on a pseudo-terminal and plays the terminal at its other end: what the master
 * receives is kept in output_ and fed to a libvterm screen, which is then read cell by cell.
 * Nothing is read in the background; output arrives only while Pump runs, so the waits, Drain,
 * Resize and a blocked Type all go through it. Reap records the program's end once, and the waits
 * drain what it left in the terminal before they answer. With an empty argv there is an emulator
 * but no terminal and no child.
 */
#include "support/pty_sysop.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/utf8.h"

namespace {
constexpr std::size_t readChunkBytes = 4096;
constexpr int pollSliceMs = 50;  // waits look at the program's state at least this often
constexpr int highestInheritedFd = 1023;

using Clock = std::chrono::steady_clock;

// The length of the next wait, at most one slice: 120 ms left gives 50, 30 ms left gives 30. Less
// than a whole millisecond gives 0, which the waits take as their timeout.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, pollSliceMs));
}

// The '=' must follow the name directly, so TERM is not found in "TERMINFO=x". The size test comes
// first and keeps the index within the entry.
bool HasName(const std::vector<std::string>& environment, std::string_view name) {
    return std::any_of(environment.begin(), environment.end(), [&](const std::string& entry) {
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
}


int ColourIndex(const VTermColor& colour, bool isForeground) {
    // The default is tested first because libvterm marks it with a flag beside the colour's type,
    // so a default colour would also pass as an indexed or RGB one.
    if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;  // a direct RGB colour: no palette index
}
}  // namespace

struct PtySysopCallbacks {
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<PtySysop*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) self->alternateScreen_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
        return 1;
    }
    static int Bell(void* user) {
        ++static_cast<PtySysop*>(user)->bells_;
        return 1;
    }
    // Answers the program's queries (device attributes, cursor position) as a terminal would.
    static void Reply(const char* bytes, std::size_t length, void* user) {
        const int master = static_cast<PtySysop*>(user)->master_;
        while (length > 0) {
            const ssize_t n = ::write(master, bytes, length);
            // The emulator calls this from within Pump's write to it, so a full or closed terminal
            // ends the reply instead of making it wait.
            if (n <= 0) return;
            bytes += n;
            length -= static_cast<std::size_t>(n);
        }
    }
};

namespace {
// The entries go by position. The null ones are events nobody needs here, since cells and cursor
// are read from the emulator on demand.
const VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, &PtySysopCallbacks::SetTermProp, &PtySysopCallbacks::Bell, nullptr, nullptr, nullptr,
};
}  // namespace

PtySysop::PtySysop(const PtySysopOptions& options) {
    rows_ = options.rows;
    columns_ = options.columns;
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
    // Without this libvterm keeps no second buffer for the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vterm_, &PtySysopCallbacks::Reply, this);

    if (options.argv.empty()) return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    ::tcgetattr(slave_, &initialModes_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<std::string> environment = options.environment;
    // The child gets only this list, nothing of the test process's own environment, so a terminal
    // type and a UTF-8 locale are added unless the caller named them.
    if (!HasName(environment, "TERM")) environment.push_back("TERM=xterm-256color");
    if (!HasName(environment, "LANG")) environment.push_back("LANG=C.UTF-8");
    // A door's console socket in the test's own directory: doors of tests that run side by side
    // never meet in the user's run directory, nor show in a sysop's `tolvane --nodes`.
    if (!HasName(environment, "TOLVANE_RUN_DIR") && !options.workingDirectory.empty())
        environment.push_back("TOLVANE_RUN_DIR=" + options.workingDirectory + "/run");
    std::vector<char*> argv;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // These pointers lead into environment's strings, so nothing may be added to environment from
    // here on.
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Indexed by descriptor. 0 to 2 are left out because the child replaces them in any case.
    std::vector<bool> keep(highestInheritedFd + 1, false);
    for (int fd : options.inheritedFds)
        if (fd > 2 && fd <= highestInheritedFd) keep[fd] = true;
    const char* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    const bool nullStandardIo = options.nullStandardIo;

    pid_ = ::fork();
    // setsid comes first, as only a session leader can take a controlling terminal. It also makes
    // the child's pid the id of its process group, which the destructor's kill relies on.
    if (pid_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(slave_, fd);
        // The slave is already the controlling terminal and stays so; the program can still open
        // it as /dev/tty.
        if (nullStandardIo) {
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        }
        // Kept descriptors lose their close-on-exec flag. The others are closed only now, when the
        // copies made from slave_ and null are in place.
        for (int fd = 3; fd <= highestInheritedFd; ++fd) {
            if (keep[fd])
                ::fcntl(fd, F_SETFD, 0);
            else
                ::close(fd);
        }
        // A blocked or ignored signal stays so across exec, so the test process's settings are
        // undone before the program starts.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        // 126 tells a missing directory from a failed exec (127). _exit leaves the exit handlers
        // and buffered output copied from the parent alone.
        if (directory != nullptr && ::chdir(directory) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

PtySysop::~PtySysop() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);  // the whole group: whatever the program started goes with it
        // SIGKILL cannot be caught, so a blocking wait is in order here; it leaves no zombie.
        if (!exited_) Reap(true);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (vterm_ != nullptr) vterm_free(vterm_);
}

// Writes may be partial, so the loop goes on until all bytes are taken. With the terminal closed,
// or on another error, the rest is dropped.
void PtySysop::Type(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            Pump(pollSliceMs);  // the program is slow to read: let its output drain meanwhile
        } else {
            return;
        }
    }
}

// Stops the slave's output as Ctrl-S would: the program's writes are held until it is released.
void PtySysop::HoldOutput(bool held) { ::tcflow(slave_, held ? TCOOFF : TCOON); }

void PtySysop::Resize(int rows, int columns) {
    Drain();  // what was written for the old size lands on the old size
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // A changed size makes the kernel send SIGWINCH to the foreground group, so the emulator must
    // have the new size before the program redraws.
    if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtySysop::CloseTerminal() {
    if (master_ >= 0) ::close(master_);
    // Marks the terminal as gone for Pump, Type and Resize, and keeps the destructor from closing
    // the descriptor again.
    master_ = -1;
}

void PtySysop::Pump(int timeoutMs) {
    if (master_ < 0) {
        ::poll(nullptr, 0, timeoutMs);  // nothing can arrive; a wait still takes its time
        return;
    }
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0 || (fd.revents & POLLIN) == 0) return;
    char buffer[readChunkBytes];
    // The master is non-blocking, so the loop ends when nothing more waits. A sequence cut at the
    // buffer's end is completed by the next write, as the emulator keeps its parser's state.
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, static_cast<std::size_t>(n));
        vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
    }
    vterm_screen_flush_damage(screen_);
}

void PtySysop::Drain() {
    // Starting one above the size forces a first pass; the loop ends after a Pump that added
    // nothing.
    for (std::size_t before = output_.size() + 1; before != output_.size();) {
        before = output_.size();
        Pump(0);
    }
}

void PtySysop::Reap(bool wait) {
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // WNOHANG answers 0 while the program runs, which leaves exited_ unset.
    if (got == pid_) {
        exited_ = true;
        status_ = status;
    }
}

bool PtySysop::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        Reap(false);
        // The last output may still wait in the terminal when the program is gone, so the
        // condition gets one more look after a drain. Without a child this answers at once.
        if (exited_ || pid_ <= 0) {
            Drain();
            return condition();
        }
        const int slice = RemainingMs(deadline);
        if (slice == 0) return false;
        Pump(slice);
    }
}

// Looks at the present screen, not at output_: text that has scrolled away, or that wraps onto the
// next row, is not found.
bool PtySysop::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
    return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeout);
}

bool PtySysop::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Reap(false);
        if (exited_) {
            Drain();
            return true;
        }
        if (pid_ <= 0) return false;
        const int slice = RemainingMs(deadline);
        if (slice == 0) return false;
        // Reading on while waiting matters: a program blocked on a full terminal would never reach
        // its exit.
        Pump(slice);
    }
}

int PtySysop::ExitCode() const {
    // Tells only what an earlier wait has recorded; it does not look for itself.
    if (!exited_) return -1;
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    // As a shell reports it: SIGKILL (9) gives 137.
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

SysopCell PtySysop::CellAt(int column, int row) const {
    SysopCell result;
    if (column < 1 || column > columns_ || row < 1 || row > rows_) return result;
    VTermScreenCell cell{};
    // Columns and rows count from 1 here and from 0 in libvterm, so (1, 1) is its cell 0, 0.
    // Outside the screen the answer is a default cell.
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return result;
    // A 0 marks a cell never written, which keeps SysopCell's default character.
    if (cell.chars[0] != 0) result.character = cell.chars[0];
    result.foreground = ColourIndex(cell.fg, true);
    result.background = ColourIndex(cell.bg, false);
    result.bold = cell.attrs.bold != 0;
    result.blink = cell.attrs.blink != 0;
    result.reverse = cell.attrs.reverse != 0;
    return result;
}

std::string PtySysop::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) AppendUtf8(text, CellAt(column, row).character);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string PtySysop::ScreenText() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) text += RowText(row) + "\n";
    return text;
}

int PtySysop::CursorColumn() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col + 1;
}

int PtySysop::CursorRow() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row + 1;
}

termios PtySysop::CurrentModes() const {
    termios modes{};
    // slave_ stays open in this process, so the modes can still be read after the program has
    // ended, to compare with initialModes_.
    if (slave_ >= 0) ::tcgetattr(slave_, &modes);
    return modes;
}

// Of the control characters only VMIN and VTIME count; a difference in another, such as the
// interrupt key, goes unnoticed.
bool SameTerminalModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}
