#pragma once
// Files by DOS name. "\" (or "/") separates directories, "X:" names a drive, and every component
// is matched case-insensitively, so C:\BBS\NODE1\DOOR.SYS finds the door.sys a Linux BBS wrote.
// Drive X maps to the host directory in TOLVANE_DRIVE_X, else to the host's root. A name that
// begins with "\" starts at the root of drive C; one that begins with "/" is a host path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string HostPathForDosName(std::string_view dosName);
// The same as an absolute host path, for messages that tell the sysop where to look.
std::string HostFullPathForDosName(std::string_view dosName);

// A file as the program holds it: a DOS handle (0: not open), numbered from 5 after the standard
// devices, as DOS numbers them.
using DosHandle = std::uint16_t;
struct DosFile {
    DosHandle handle = 0;
    bool failed = false;
};

bool DosOpenRead(DosFile& file, std::string_view dosName);
int DosReadByte(DosFile& file);  // 0..255, or -1 at the end of the file or on a read error
std::size_t DosRead(DosFile& file, void* buffer, std::size_t bytes);
bool DosReadFailed(const DosFile& file);  // a read error, as opposed to the end of the file
void DosClose(DosFile& file);
bool DosFileExists(std::string_view dosName);

// The files the program writes, the log and the trace, are named by the sysop as host paths and
// taken exactly as named (no DOS name, no other case): a planted TOLVANE.LOG is not tolvane.log.
// They are created when missing and must be regular files: a symbolic link at the name is never
// followed (it could lead a root door to any file), and a FIFO or a device is refused.
std::string HostFullPath(std::string_view hostPath);  // absolute, for messages

// Appends text to such a file with one write, so that lines appended by several programs at once
// never mix. False with the reason when it could not.
bool HostAppend(std::string_view hostPath, std::string_view text, std::string& reason);

// Such a file the program keeps writing at its end (a trace), opened and written without
// waiting. False with the reason when it cannot be.
bool HostOpenAppend(DosFile& file, std::string_view hostPath, std::string& reason);
// Writes text at the end of a file opened so, in one write: false when not all of it was taken.
bool DosWrite(DosFile& file, std::string_view text);
bool DosWrite(DosFile& file, std::string_view text, std::string& reason);
