#include "runtime/line_input.h"

#include "platform/base/control_codes.h"
#include "runtime/door_state.h"
#include "runtime/key_input.h"
#include "runtime/output.h"

namespace {
// Keys from both sides into the line until carriage return, each echoed on both screens;
// backspace edits. A key goes through the filter before it is looked at.
void TypeLine(ShortText<255>& line, std::uint8_t (*filter)(std::uint8_t)) {
    for (;;) {
        std::uint8_t key = GetKey();
        if (key == ascii::del) key = ascii::backspace;  // what many terminals send for their Backspace key
        key = filter(key);
        if (key == ascii::carriageReturn) return;
        if (key == ascii::backspace) {
            if (!line.empty()) {
                line.pop_back();
                WriteBoth("\b \b");
            }
            continue;
        }
        const char c = static_cast<char>(key);
        line.push_back(c);  // beyond 255 characters the key is echoed but not stored
        WriteBoth(std::string_view(&c, 1));
    }
}
}  // namespace

void PopStackedCommand(ShortText<255>& line) {
    const std::string_view stacked = door.stackedCommands.view();
    const std::size_t separator = stacked.find(';');
    if (separator == std::string_view::npos) {
        line = stacked;
        door.stackedCommands.clear();
        return;
    }
    // stacked is a view of door.stackedCommands, so the piece is taken before that text is
    // replaced.
    line = stacked.substr(0, separator);
    door.stackedCommands = ShortText<255>(stacked.substr(separator + 1));
}

void ReadLine(ShortText<255>& line) {
    PopStackedCommand(line);
    if (!line.empty()) {
        WriteBoth(line);
    } else {
        TypeLine(line, &FilterKey);
        if (door.commandStacking && line.view().find(';') != std::string_view::npos) {
            door.stackedCommands = line;
            PopStackedCommand(line);
        }
    }
    WriteLineBoth("");
}

void ReadChatLine(ShortText<255>& line) {
    line.clear();
    TypeLine(line, &FilterTextKey);
    WriteLineBoth("");
}
