#include "door/chat_lines.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/base/control_codes.h"
#include "platform/base/short_text.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/key_input.h"
#include "runtime/output.h"

namespace {
constexpr std::string_view endOfChat = "x";
// From the chat's palette: light cyan for the caller, light green for the sysop.
constexpr int callerColour = 11, sysopColour = 10;
// "Name: text" stays on one row of the chat screens' text window (74 columns), so that a line
// being typed can be wiped with blanks wherever the terminal keeps its cursor.
constexpr std::size_t lineColumns = 72;

struct Side {
    bool caller;
    int colour;
    ShortText<255> typed;
    std::string Prompt() const { return std::string(ChatName(caller)) + ": "; }
    std::size_t Room() const { return lineColumns - std::min(lineColumns - 1, Prompt().size()); }
};
std::array<Side, 2> sides;

// What goes to one side's screen: the caller's line, or the local screen (and the consoles that
// show it). At a local logon the console is the caller's, and there is no sysop's screen.
void Show(bool callerScreen, int colour, std::string_view text) {
    if (!callerScreen && door.localMode) return;
    if (callerScreen && !door.localMode) {
        // The caller's colour is set whole (the chat is on black), and only when it changes.
        if (door.currentForeground != colour || door.currentBackground != 0)
            SendRemote("\x1b[0;" + std::string(colour >= 8 ? "1;" : "") + std::to_string(ansiForegroundCodes[colour % 8]) +
                       "m");
        SendRemote(text);
        door.currentForeground = static_cast<std::uint8_t>(colour);
        door.currentBackground = 0;
    } else {
        SetLocalForeground(colour);
        StandardWrite(text);
    }
}

// The line a side is typing, as its own screen shows it.
void ShowTyping(const Side& side) { Show(side.caller, side.colour, side.Prompt() + side.typed.str()); }

// A side's finished line: on its own screen the line typed is the line said; on the other one
// the line being typed there is wiped, the line said written, and the typing drawn again below.
void Finish(Side& speaker, Side& other) {
    const std::string said = speaker.Prompt() + speaker.typed.str();
    Show(speaker.caller, speaker.colour, "\r\n");
    const std::string typing = other.Prompt() + other.typed.str();
    Show(other.caller, other.colour, "\r" + std::string(typing.size(), ' ') + "\r");
    Show(other.caller, speaker.colour, said + "\r\n");
    ShowTyping(other);
    speaker.typed.clear();
    ShowTyping(speaker);
}
}  // namespace

std::string_view ChatName(bool caller) {
    if (caller) return door.userFirstName.empty() ? std::string_view("Caller") : door.userFirstName.view();
    return door.sysopFirstName.empty() ? std::string_view("Sysop") : door.sysopFirstName.view();
}

bool ChatInLines(ChatLineHeard heard) {
    sides = {Side{true, callerColour, {}}, Side{false, sysopColour, {}}};
    ShowTyping(sides[0]);
    ShowTyping(sides[1]);
    for (;;) {
        std::uint8_t key = GetKey();
        // At a local logon the caller sits at the console.
        Side& side = LastKeyFromCaller() || door.localMode ? sides[0] : sides[1];
        Side& other = &side == &sides[0] ? sides[1] : sides[0];
        if (key == ascii::del) key = ascii::backspace;
        key = FilterTextKey(key);
        if (key == ascii::carriageReturn) {
            const std::string text = side.typed.str();
            heard({side.caller, ChatName(side.caller)}, text);
            Finish(side, other);
            if (text == endOfChat) return side.caller;
        } else if (key == ascii::backspace) {
            if (side.typed.empty()) continue;
            side.typed.pop_back();
            Show(side.caller, side.colour, "\b \b");
        } else {
            // A full line is said as it stands, and the key begins the next one: nothing typed is lost.
            if (side.typed.size() >= side.Room()) {
                heard({side.caller, ChatName(side.caller)}, side.typed.view());
                Finish(side, other);
            }
            side.typed.push_back(static_cast<char>(key));
            Show(side.caller, side.colour, std::string(1, static_cast<char>(key)));
        }
    }
}
