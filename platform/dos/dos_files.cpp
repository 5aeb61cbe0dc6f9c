#include "platform/dos/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/base/ascii_case.h"
#include "platform/dos/dos_files_in_memory.h"
#include "platform/dos/machine_steps.h"

namespace {
// A file that goes on for ever (a huge sparse one, a file in /proc) is read through DOS calls like
// any other: every so many bytes the machine may end the program on a pending signal.
constexpr std::size_t bytesPerDosCall = 64 * 1024;
std::size_t bytesSinceDosCall = 0;

void CountRead(std::size_t bytes) {
    bytesSinceDosCall += bytes;
    if (bytesSinceDosCall >= bytesPerDosCall) {
        bytesSinceDosCall = 0;
        MachineDosCall();
    }
}

// The files in memory, by their DOS names as MemoryKey makes them (a map: an open file's bytes
// stay where they are while others are added).
bool servingFromMemory = false;
std::map<std::string, std::string> memoryFiles;

std::string MemoryKey(std::string_view dosName) {
    std::string key;
    for (char c : dosName) key.push_back(c == '/' ? '\\' : AsciiUpper(c));
    return key;
}

std::string* MemoryFile(std::string_view dosName, bool create) {
    const std::string key = MemoryKey(dosName);
    if (!create) {
        const auto found = memoryFiles.find(key);
        return found != memoryFiles.end() ? &found->second : nullptr;
    }
    return &memoryFiles[key];
}

// The host file for a file in memory: a read-only stream over its bytes.
std::FILE* OpenMemoryFile(std::string_view dosName) {
    std::string* bytes = MemoryFile(dosName, false);
    return bytes != nullptr ? ::fmemopen(bytes->data(), bytes->size(), "rb") : nullptr;
}

constexpr DosHandle firstHandle = 5;  // 0..4 are the standard devices
constexpr std::size_t handleCount = 255;  // a DOS process's file table holds no more

// The host file behind each handle the program holds.
std::array<std::FILE*, handleCount> openFiles{};

std::FILE* HostFile(const DosFile& file) {
    if (file.handle < firstHandle || file.handle >= firstHandle + handleCount) return nullptr;
    return openFiles[file.handle - firstHandle];
}

// The first free handle for stream, or 0 when the table is full.
DosHandle TakeHandle(std::FILE* stream) {
    for (std::size_t i = 0; i < handleCount; ++i)
        if (openFiles[i] == nullptr) {
            openFiles[i] = stream;
            return static_cast<DosHandle>(firstHandle + i);
        }
    return 0;
}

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
        if (SameIgnoringAsciiCase(entry->d_name, component)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string DriveRoot(char letter) {
    char variable[] = "TOLVANE_DRIVE_X";
    variable[sizeof variable - 2] = AsciiUpper(letter);
    const char* root = std::getenv(variable);
    if (root == nullptr || *root == '\0') return "/";
    return root;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Only a regular file is a file: a FIFO would wait in open() for its other end, a device such as
// /dev/zero never ends, a directory or socket holds no bytes. Opened without waiting, then looked
// at; any other kind counts as not there. The descriptor, or -1 with the reason.
int OpenRegularFile(const std::string& path, int flags, std::string& reason) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = (flags & O_NOFOLLOW) != 0 && errno == ELOOP ? "a symbolic link, not followed"
                 : errno == ENXIO                           ? "not a regular file"  // a FIFO nobody reads
                                                            : std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return -1;
    }
    return fd;
}

// A file the program writes at its end, by its exact host path (see HostAppend).
int OpenForAppend(std::string_view hostPath, std::string& reason) {
    if (hostPath.empty() || hostPath.find('\0') != std::string_view::npos) {
        reason = "no file name";
        return -1;
    }
    return OpenRegularFile(std::string(hostPath), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, reason);
}

bool TakeStream(DosFile& file, int fd, const char* mode, std::string& reason) {
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        ::close(fd);
        reason = std::strerror(errno);
        return false;
    }
    file.failed = false;
    file.handle = TakeHandle(stream);
    if (file.handle == 0) {
        std::fclose(stream);
        reason = "too many files open";
    }
    return file.handle != 0;
}
}  // namespace

std::string HostPathForDosName(std::string_view dosName) {
    std::string base;  // empty: the current directory
    std::string_view rest = dosName;
    if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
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

std::string HostFullPathForDosName(std::string_view dosName) { return HostFullPath(HostPathForDosName(dosName)); }

std::string HostFullPath(std::string_view hostPath) {
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(hostPath, ignored);
    std::string path = full.lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool DosOpenRead(DosFile& file, std::string_view dosName) {
    DosClose(file);
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) return false;
    if (servingFromMemory) {
        std::FILE* stream = OpenMemoryFile(dosName);
        file.failed = false;
        file.handle = stream != nullptr ? TakeHandle(stream) : 0;
        if (stream != nullptr && file.handle == 0) std::fclose(stream);
        return file.handle != 0;
    }
    std::string ignored;
    const int fd = OpenRegularFile(HostPathForDosName(dosName), O_RDONLY, ignored);
    return fd >= 0 && TakeStream(file, fd, "rb", ignored);
}

int DosReadByte(DosFile& file) {
    std::FILE* stream = HostFile(file);
    if (stream == nullptr) return -1;
    const int c = std::getc(stream);
    if (c == EOF && std::ferror(stream)) file.failed = true;
    CountRead(1);
    return c == EOF ? -1 : c;
}

std::size_t DosRead(DosFile& file, void* buffer, std::size_t bytes) {
    std::FILE* stream = HostFile(file);
    if (stream == nullptr) return 0;
    const std::size_t got = std::fread(buffer, 1, bytes, stream);
    if (got < bytes && std::ferror(stream)) file.failed = true;
    CountRead(got);
    return got;
}

bool DosReadFailed(const DosFile& file) { return file.failed; }

void DosClose(DosFile& file) {
    if (std::FILE* stream = HostFile(file)) {
        std::fclose(stream);
        openFiles[file.handle - firstHandle] = nullptr;
    }
    file.handle = 0;
}

bool DosFileExists(std::string_view dosName) {
    DosFile file;
    const bool opened = DosOpenRead(file, dosName);
    DosClose(file);
    return opened;
}

bool HostAppend(std::string_view hostPath, std::string_view text, std::string& reason) {
    if (servingFromMemory && !hostPath.empty()) {
        MemoryFile(hostPath, true)->append(text);
        return true;
    }
    const int fd = OpenForAppend(hostPath, reason);
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, text.data(), text.size());
    const int writeError = errno;
    ::close(fd);
    if (written == static_cast<ssize_t>(text.size())) return true;
    reason = written < 0 ? std::strerror(writeError) : "the disk is full";
    return false;
}

bool HostOpenAppend(DosFile& file, std::string_view hostPath, std::string& reason) {
    DosClose(file);
    if (servingFromMemory) {
        reason = "files are served from memory";
        return false;
    }
    const int fd = OpenForAppend(hostPath, reason);
    return fd >= 0 && TakeStream(file, fd, "ab", reason);
}

bool DosWrite(DosFile& file, std::string_view text, std::string& reason) {
    std::FILE* stream = HostFile(file);
    if (stream == nullptr) {
        reason = "not open";
        return false;
    }
    // Past the stream's buffer: the text reaches the file now, in one write.
    const ssize_t written = ::write(::fileno(stream), text.data(), text.size());
    if (written == static_cast<ssize_t>(text.size())) return true;
    reason = written < 0 ? std::strerror(errno) : "only part of it was taken (the disk is full?)";
    return false;
}

bool DosWrite(DosFile& file, std::string_view text) {
    std::string ignored;
    return DosWrite(file, text, ignored);
}

void ServeDosFilesFromMemory(bool on) { servingFromMemory = on; }

void PutMemoryFile(std::string_view dosName, std::string_view bytes) { *MemoryFile(dosName, true) = bytes; }

void ClearMemoryFiles() { memoryFiles.clear(); }
