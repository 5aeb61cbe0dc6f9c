#include "runtime/screen_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "comm/comm_front.h"
#include "platform/base/control_codes.h"
#include "platform/base/short_text.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "runtime/carrier.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"
#include "runtime/key_input.h"
#include "runtime/output.h"
#include "runtime/rip_local_view.h"

namespace {
constexpr std::string_view ripQuery = "\x1b[!";
constexpr std::uint16_t ripSettleMs = 200;
constexpr int ripMaxPolls = 667;  // about two thirds of a second at 1 ms a poll
constexpr int ripReplyLength = 14;  // "RIPSCRIP" and six version digits
constexpr std::uint16_t ripPollMs = 1;
constexpr int missingScreenColour = 12;  // light red: an error, readable on black

constexpr std::uint8_t ctrlC = 3;
constexpr std::uint8_t ctrlK = 11;
constexpr std::uint8_t ctrlS = 19;

constexpr int linesPerPage = 23;
constexpr std::string_view morePrompt = "Continue,Stop,Non-stop ? ";
constexpr int promptBackspaces = 26;

constexpr int highestScreenMode = 4;  // modes above have no extension of their own

// One screen file, read in blocks. The destructor closes it on every way out, the program's end
// from inside a key wait included.
struct ScreenReader {
    DosFile file;
    std::array<std::uint8_t, 512> block{};

    ~ScreenReader() { DosClose(file); }

    // The next block, empty at the end of the file. A read error ends the program, and so does a
    // lost carrier, looked at with each block: a line without an end may be endless, and a FOSSIL
    // takes what nobody receives without a word.
    std::span<const std::uint8_t> Read() {
        CheckCarrier();
        const std::size_t length = DosRead(file, block.data(), block.size());
        if (DosReadFailed(file)) EndProgram(0);
        return {block.data(), length};
    }
};

void WriteBothChar(std::uint8_t c) {
    const char ch = static_cast<char>(c);
    WriteBoth(std::string_view(&ch, 1));
}


// NUL is no character of a reply anywhere in it (some terminals end theirs with one).
constexpr bool CannotBeginReply(std::uint8_t c) { return c == ascii::carriageReturn || c == ascii::lineFeed; }

bool HasDot(std::string_view name) { return name.find('.') != std::string_view::npos; }

// The screen to show for a name without an extension, from the caller's graphics mode down.
bool FindScreen(const ShortText<255>& name, ShortText<255>& chosen, bool& nonStop) {
    for (int mode = std::min<int>(door.graphicsMode, highestScreenMode); mode >= 0; --mode) {
        const ShortText<255> candidate = name + screenExtensions[static_cast<std::size_t>(mode == 0 ? 1 : mode)];
        if (FileExists(candidate)) {
            chosen = candidate;
            nonStop = mode == graphicsAsciiScreens || mode == graphicsAnsiColour;
            return true;
        }
    }
    return false;
}

// The more-prompt; answers whether the caller chose to stop, and sets nonStop for "N".
bool AskToContinue(bool& nonStop) {
    WriteBoth(morePrompt);
    const std::uint8_t answer = GetKey();
    for (int i = 0; i < promptBackspaces; ++i) WriteBothChar(ascii::backspace);
    ClearToLineEnd();
    if (answer == 'N' || answer == 'n') nonStop = true;
    return answer == 'S' || answer == 's';
}

// A character of the file: to the caller as it is, to the sysop through the local view.
template <CallerLine line>
void ShowFileChar(RipLocalView& view, std::uint8_t c) {
    if constexpr (line == CallerLine::fossil) CommSendCharOn<CommDriver::fossil>(c);
    if constexpr (line == CallerLine::uart) CommSendCharOn<CommDriver::uart>(c);
    view.Feed(c);
}

// The file's characters, each after a look at the caller's keys, on the caller's line as it
// stays for the session (so the loop tests neither local mode nor the driver); false when the
// caller cancelled the rest with Ctrl-K or Ctrl-C.
template <CallerLine line>
bool ShowCharacters(ScreenReader& reader, RipLocalView& view, bool& nonStop) {
    int lineCount = 1;
    std::uint8_t previous = 0;
    std::uint8_t lastKey = ' ';
    // Ctrl-S pauses until the next key, which then counts (a second Ctrl-S pauses again at the
    // next character). Without a new key only a pause is left to look at.
    const auto cancelled = [&lastKey] {
        if (KeyWaitingOn<line>())
            lastKey = GetKey();
        else if (lastKey != ctrlS)
            return false;
        if (lastKey == ctrlS) lastKey = GetKey();
        return lastKey == ctrlK || lastKey == ctrlC;
    };
    // The block's unread bytes, kept here rather than in the reader: the loop's every character
    // then reads no memory for them. The end of the file, or a Ctrl-Z: nothing after it is shown.
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    for (;;) {
        if (next == end) {
            const std::span<const std::uint8_t> block = reader.Read();
            next = block.data();
            end = next + block.size();
        }
        if (next == end || *next == ascii::ctrlZ) return true;
        const std::uint8_t c = *next++;
        // A line count moves only after a line feed, so it is looked at only then. A stop at the
        // more-prompt shows nothing more, but the keys are looked at once more, as for any
        // character read, and so is the file: a used-up block is read, with its carrier check.
        if (previous == ascii::lineFeed && ++lineCount == linesPerPage + 1 && !nonStop) {
            lineCount = 1;
            if (AskToContinue(nonStop)) {
                if (cancelled()) return false;
                if (next == end) reader.Read();
                return true;
            }
        }
        previous = c;
        if (cancelled()) return false;
        ShowFileChar<line>(view, c);
    }
}
}  // namespace

bool FileExists(std::string_view name) { return DosFileExists(name); }

bool DetectRip() {
    if (door.localMode) return false;
    StandardWriteLine();
    StandardWriteLine("Checking for RIP");
    SendRemote(ripQuery);
    DelayMs(ripSettleMs);

    ShortText<255> reply;
    int polls = 0;
    int received = 0;
    do {
        ++polls;
        CheckCarrier();
        std::uint8_t ch = 0;
        GetRemoteChar(ch);
        // A line end cannot begin a reply: the Enter a board leaves behind from choosing the door
        // may come first. Counted, it would leave the reply's last bytes for a prompt.
        if (ch != 0 && !(received == 0 && CannotBeginReply(ch))) {
            reply += static_cast<char>(ch);
            ++received;
        }
        DelayMs(ripPollMs);
    } while (polls < ripMaxPolls && received < ripReplyLength);

    const bool rip = reply.view().starts_with("RIP");
    if (rip) {
        StandardWriteLine("Rip Detected");
        std::uint8_t extra = 0;  // a trailing byte some terminals add, such as a NUL
        GetRemoteChar(extra);
    }
    WriteLineBoth(" ");
    return rip;
}

void ShowScreenFile(std::string_view name) {
    const bool savedLocalAnsi = door.localAnsi;
    door.localAnsi = true;  // screen files always show locally with their colours

    const ShortText<255> given(name);
    ShortText<255> chosen;
    bool nonStop = false;
    if (HasDot(given))
        chosen = given;
    else if (!FindScreen(given, chosen, nonStop))
        chosen = "ERROR";

    ScreenReader reader;
    if (!DosOpenRead(reader.file, chosen)) {
        // The flow sets black before a RIP screen: the line would not show on either screen.
        const int savedForeground = door.currentForeground;
        const bool unseen = door.currentForeground == door.currentBackground;
        if (unseen) SetForeground(missingScreenColour);
        WriteLineBoth("File " + given + " missing - please inform sysop");
        if (unseen) SetForeground(savedForeground);
        LogEvent("screen file " + std::string(chosen.view()) + " missing");
        door.localAnsi = savedLocalAnsi;
        return;
    }

    RipLocalView view;
    bool shownWhole = false;
    switch (CurrentCallerLine()) {
        case CallerLine::local: shownWhole = ShowCharacters<CallerLine::local>(reader, view, nonStop); break;
        case CallerLine::fossil: shownWhole = ShowCharacters<CallerLine::fossil>(reader, view, nonStop); break;
        case CallerLine::uart: shownWhole = ShowCharacters<CallerLine::uart>(reader, view, nonStop); break;
    }
    if (!shownWhole) {
        DosClose(reader.file);
        CommPurgeOutput();
        WriteLineBoth("");
        door.localAnsi = savedLocalAnsi;
        return;
    }
    view.Finish();
    DosClose(reader.file);
    door.localAnsi = savedLocalAnsi;
    SetForeground(door.defaultForeground);
}
