#pragma once
// What the RIP checker's tests share: a screen written as its lines, a file's bytes, and
// findings as the sysop reads them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "rip/screen_check.h"

// The lines as a screen file holds them, each ended by CR LF.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

inline std::string FileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every finding as --check-screen prints it for a file of that name.
inline std::string DescribedFindings(std::string_view fileName, const std::vector<RipFinding>& findings) {
    std::string out;
    for (const RipFinding& f : findings) out += DescribeFinding(fileName, f);
    return out;
}
