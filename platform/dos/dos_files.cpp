#include "platform/dos/dos_files.h"
#include "platform/dos/power_on.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {
bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The entry of directory whose name equals component ignoring case, or component itself.
std::string MatchComponent(const std::string& directory, const std::string& component) {
    const std::string exact = directory.empty() ? component : directory + "/" + component;
    if (component == "." || component == ".." || Exists(exact)) return component;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return component;
    std::string found = component;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string DriveRoot(char letter) {
    char variable[] = "TOLVANE_DRIVE_X";
    variable[sizeof variable - 2] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const char* root = std::getenv(variable);
    if (root == nullptr || *root == '\0') return "/";
    return root;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string HostPathForDosName(std::string_view dosName) {
    std::string base;  // empty: the current directory
    std::string_view rest = dosName;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        base = DriveRoot(rest[0]);
        rest.remove_prefix(2);
        while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    } else if (!rest.empty() && rest.front() == '\\') {
        base = DriveRoot('C');
        while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    } else if (!rest.empty() && rest.front() == '/') {
        base = "/";
        while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();

    std::string path = base;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string component(rest.substr(start, end - start));
        if (!component.empty()) {
            const std::string matched = MatchComponent(path, component);
            if (path.empty())
                path = matched;
            else if (path == "/")
                path += matched;
            else
                path += "/" + matched;
        }
        start = end + 1;
    }
    return path.empty() ? std::string(".") : path;
}

std::string HostFullPathForDosName(std::string_view dosName) {
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(HostPathForDosName(dosName), ignored);
    std::string path = full.lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool DosOpenRead(DosFile& file, std::string_view dosName) {
    DosClose(file);
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) return false;
    const std::string path = HostPathForDosName(dosName);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    file.stream = std::fopen(path.c_str(), "rb");
    file.failed = false;
    return file.stream != nullptr;
}

int DosReadByte(DosFile& file) {
    if (file.stream == nullptr) return -1;
    const int c = std::getc(file.stream);
    if (c == EOF && std::ferror(file.stream)) file.failed = true;
    return c == EOF ? -1 : c;
}

std::size_t DosRead(DosFile& file, void* buffer, std::size_t bytes) {
    if (file.stream == nullptr) return 0;
    const std::size_t got = std::fread(buffer, 1, bytes, file.stream);
    if (got < bytes && std::ferror(file.stream)) file.failed = true;
    return got;
}

bool DosReadFailed(const DosFile& file) { return file.failed; }

void DosClose(DosFile& file) {
    if (file.stream != nullptr) std::fclose(file.stream);
    file.stream = nullptr;
}

bool DosFileExists(std::string_view dosName) {
    DosFile file;
    const bool opened = DosOpenRead(file, dosName);
    DosClose(file);
    return opened;
}

bool DosAppend(std::string_view dosName, std::string_view text, std::string& reason) {
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        reason = "no file name";
        return false;
    }
    const std::string path = HostPathForDosName(dosName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const ssize_t written = ::write(fd, text.data(), text.size());
    const int writeError = errno;
    ::close(fd);
    if (written == static_cast<ssize_t>(text.size())) return true;
    reason = written < 0 ? std::strerror(writeError) : "the disk is full";
    return false;
}

void ResetDosFiles() {}
