#pragma once
// The program's texts (names, lines of the chat, bytes of a file) are the PC's characters, code
// page 437. Wherever the host sees them (the log, the node list, the set-up check, a command's
// environment, a transcript) they are UTF-8 and carry no control code, so that no name or file
// brings a line end or an escape sequence to a host terminal or file.
#include <cstddef>
#include <string>
#include <string_view>

// PC text as the host shows it: each character as the screen draws it, in UTF-8 (0x80..0x9F are
// letters there, never the host's C1 controls); control codes (0..31, 127) as '?'.
std::string HostText(std::string_view pcText);

// Host text (UTF-8 already, a path or a setting) made safe to show: a control code of either range
// (0..31, 127, U+0080..U+009F) or a byte that is no well-formed UTF-8 as '?'.
std::string HostSafeText(std::string_view hostText);

// The columns host text takes on a terminal: one a character (every glyph of the PC's set is one
// column wide).
std::size_t HostTextWidth(std::string_view hostText);
// Blanks after the text up to width columns, for aligned tables.
std::string HostTextPadded(std::string_view hostText, std::size_t width);

// A line a board or a sysop wrote in UTF-8 (well-formed, with a character beyond ASCII) as the
// PC's characters, a '?' for one the PC's set lacks; any other line is the PC's already and
// comes back as it is.
std::string PcTextFromBoardText(std::string_view text);
