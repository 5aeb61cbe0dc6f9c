/*
 * Plays a recorded terminal session back to standard output, line by line. ReplayRecording checks
 * the header, has Event parse each further line, waits with Pause and sends the text with
 * WriteAll. The parsing helpers share no state but a position in the line, passed by reference
 * from one to the next. A malformed line ends the replay after the events before it have been
 * played.
 */
#include "platform/host/replay.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/utf8.h"

namespace {
constexpr double longestPauseSeconds = 2.0;

void SkipBlanks(std::string_view line, std::size_t& at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
}

// Each digit shifts the value four bits, so "00e9" gives 0xE9. Any other character gives ~0u,
// which four digits cannot reach and JsonString's range check refuses.
unsigned HexDigits(std::string_view digits) {
    unsigned value = 0;
    for (char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
        else return ~0u;
    }
    return value;
}

// A JSON string at line[at] (its opening quote), its escapes undone into UTF-8.
bool JsonString(std::string_view line, std::size_t& at, std::string& out) {
    if (at >= line.size() || line[at] != '"') return false;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++at >= line.size()) return false;
        switch (line[at]) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                // The position is on the u here, so the fourth digit at at + 4 must still lie
                // inside the line.
                if (at + 4 >= line.size()) return false;
                char32_t c32 = HexDigits(line.substr(at + 1, 4));
                // Stops on the last digit; the loop's own step moves past it.
                at += 4;
                // A surrogate pair is one character.
                if (c32 >= 0xD800 && c32 <= 0xDBFF && at + 6 < line.size() && line[at + 1] == '\\' && line[at + 2] == 'u') {
                    const unsigned low = HexDigits(line.substr(at + 3, 4));
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        c32 = 0x10000 + ((c32 - 0xD800) << 10) + (low - 0xDC00);
                        at += 6;
                    }
                }
                if (c32 > 0x10FFFF) return false;
                AppendUtf8(out, c32);
                break;
            }
            default: return false;
        }
    }
    return false;
}

// One event line: [time, "o", "data"]. Events of other kinds ("i" input, "m" marker) are read
// and not played.
bool Event(std::string_view line, double& time, std::string& type, std::string& data) {
    std::size_t at = 0;
    SkipBlanks(line, at);
    if (at >= line.size() || line[at] != '[') return false;
    ++at;
    // Copied out because strtod needs a terminated string. Without a comma this takes the rest of
    // the line, and the find below refuses it.
    const std::string number(line.substr(at, line.find(',', at) - at));
    char* end = nullptr;
    time = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || time < 0) return false;
    at = line.find(',', at);
    if (at == std::string_view::npos) return false;
    ++at;
    SkipBlanks(line, at);
    if (!JsonString(line, at, type)) return false;
    SkipBlanks(line, at);
    if (at >= line.size() || line[at] != ',') return false;
    ++at;
    SkipBlanks(line, at);
    if (!JsonString(line, at, data)) return false;
    SkipBlanks(line, at);
    // Text after the closing bracket is not looked at.
    return at < line.size() && line[at] == ']';
}

void Pause(double seconds) {
    if (seconds <= 0) return;
    if (seconds > longestPauseSeconds) seconds = longestPauseSeconds;
    // Whole seconds and the remainder in nanoseconds: 1.25 becomes 1 and 250000000.
    timespec wait{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    // A signal cuts the sleep short and leaves the remaining time in wait, so the next round
    // sleeps just that.
    while (::nanosleep(&wait, &wait) != 0) {
    }
}

void WriteAll(const std::string& data) {
    std::size_t done = 0;
    // A write may take part of the data; the next one goes on from done.
    while (done < data.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.data() + done, data.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}
}  // namespace

int ReplayRecording(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tolvane --replay: %s cannot be read\n", path);
        return 1;
    }
    std::string line;
    if (!std::getline(in, line) || line.find("\"version\": 2") == std::string::npos) {
        std::fprintf(stderr, "tolvane --replay: %s line 1: no asciicast v2 header\n", path);
        return 1;
    }
    double previous = 0;
    for (int number = 2; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        double time = 0;
        std::string type, data;
        if (!Event(line, time, type, data)) {
            std::fprintf(stderr, "\ntolvane --replay: %s line %d: not an asciicast event\n", path, number);
            return 1;
        }
        // Leaves previous alone, so a skipped event's time falls into the next pause: output at
        // 1.0 and 2.0 with input at 1.5 between waits one second.
        if (type != "o") continue;
        Pause(time - previous);
        // The recorded time, not the time waited: after a gap cut to two seconds, the next pause
        // is still measured between the recording's own times.
        previous = time;
        WriteAll(data);
    }
    // The recording may stop with colours set or the cursor hidden; this resets both and starts a
    // new line.
    WriteAll("\x1b[0m\x1b[?25h\r\n");
    return 0;
}
