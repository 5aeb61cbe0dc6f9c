/*
 * Keeps the command line and environment readable in DOS terms: parameters count from 1, and
 * whatever is absent reads as empty text.
 */
#include "platform/dos/parameters.h"

#include <algorithm>
#include <cstdlib>

namespace {
std::vector<std::string> params;
}

int ParamCount() { return static_cast<int>(params.size()); }
std::string ParamStr(int index) {
    if (index < 1 || index > ParamCount()) return {};
    return params[static_cast<std::size_t>(index - 1)];
}
void SetProgramParameters(const std::vector<std::string>& parameters) {
    // DOS limits a command line to 127 characters; keep each parameter within a text's 255.
    params.clear();
    for (const std::string& p : parameters) params.push_back(p.substr(0, 255));
}

std::string GetEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

bool RequestToFront(int argc, char** argv, std::span<const std::string_view> words) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr || std::find(words.begin(), words.end(), argv[i]) == words.end()) continue;
        // Rotating only the stretch up to the word keeps the rest in order: with it at i = 3,
        // {prog, a, b, word} becomes {prog, word, a, b}.
        std::rotate(argv + 1, argv + i, argv + i + 1);
        return true;
    }
    return false;
}
