#pragma once
// Text from outside (a caller's name, a file's bytes) as it may be shown or logged: each control
// code becomes '?', so that no name or file brings a line end or an escape sequence to the log or
// to the sysop's terminal.
#include <string>
#include <string_view>

inline char PrintableChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127 ? '?' : c;
}

inline std::string Printable(std::string_view text) {
    std::string printable;
    printable.reserve(text.size());
    for (char c : text) printable.push_back(PrintableChar(c));
    return printable;
}
