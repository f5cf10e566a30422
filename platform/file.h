// Reading a file as raw bytes: open, length, read N bytes at an offset, close.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>

class RawFile {
  public:
    RawFile() = default;
    ~RawFile() { Close(); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // False when the path is empty, missing, unreadable or anything but a
    // regular file (a directory, a named pipe, a device). Never waits.
    bool Open(const std::string& path);
    // The file's length in bytes when it was opened, or -1 when not open.
    int64_t Length() const;
    // Reads up to count bytes at offset into dest, never past the length
    // taken at Open; returns the number read, or -1 on a read error, a read
    // that would wait, or a file whose size or contents changed since Open.
    // Bytes past the end of the file are not touched.
    int64_t Read(int64_t offset, void* dest, int64_t count);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

  private:
    bool Unchanged() const;

    int fd_ = -1;
    int64_t length_ = 0;
    timespec modified_{};
};

// ---- Looking at a path without opening it ----------------------------------

enum class FileKind {
    Missing, // nothing there (ENOENT), a link that leads nowhere included
    Regular,
    Folder,
    Other,   // a device, a named pipe, a socket
    Unknown, // it cannot be told: errno says why (no permission on the way, ENOTDIR)
};
// What the path names, following links.
FileKind File_Kind(const std::string& path);
// Whether anything is at the path itself, a link that leads nowhere too.
bool File_Exists(const std::string& path);

// ---- Writing files: one writer, one policy, for every file written -------

// Writes all of data to fd and syncs it; false on any failure.
bool File_WriteAllAndSync(int fd, const char* data, size_t size);
using FileWriter = bool (*)(int fd, const char* data, size_t size);

// What a write does with a file already at the path.
enum class FileExisting {
    Replace, // replaced whole, when it may be written
    Keep,    // left as it is: the write fails with EEXIST (a new name is wanted)
};

// Writes data to path so that a failure never costs what was there. One
// policy for every file the programs write (settings, pictures, states):
//  - A regular file (or none) is replaced whole: the data goes into a
//    temporary file beside it, NAME.partial-XXXXXX, locked while its writer
//    lives; `writer` writes and syncs it, it is renamed over path and the
//    folder is synced. On failure only the temporary file goes.
//  - A file that exists and may not be written is refused with EACCES: no
//    permission, or no write bit at all (root passes access() on those).
//  - A replaced file keeps its mode, and its owner and group where the
//    process may set them; a new one gets 0666 less the umask.
//  - A symbolic link stays; the file it leads to is written by these rules.
//  - A device, a named pipe, or a descriptor the program has (/dev/stdout,
//    /dev/fd/N) is written in place, never renamed over nor removed. A pipe
//    without a reader fails at once (ENXIO) instead of waiting.
//  - A folder is refused (EISDIR); a missing folder is not made (ENOENT).
//  - Temporary files that killed writers left for the same target go first.
// False with errno saying why.
bool File_Write(const std::string& path, const char* data, size_t size,
                FileWriter writer = File_WriteAllAndSync,
                FileExisting existing = FileExisting::Replace);

// Removes the temporary files that killed writers of `path` left beside it;
// one whose writer is still at work (it holds the lock) stays, as does
// anything that only looks like one: a link, a pipe, a folder, another
// user's file. For the settings file's start-up clean-up.
void File_RemoveLeftovers(const std::string& path);
// The same for every target in `folder`: for the program's own folders,
// whose files get new names (pictures named after the time).
void File_RemoveLeftoversInFolder(const std::string& folder);

// Makes a folder of the program's own (the states, the pictures' Quillaro
// folder, the settings folder) and any missing above it. Each folder made
// is the user's alone, 0700, whatever the umask: states and settings are
// private data, and a umask that takes the owner's own bits must not leave
// a folder that nothing can be written into. Folders already there keep
// their mode. False with errno when it is still missing: ENOTDIR when
// something on the way is no folder.
bool File_MakeFolders(const std::string& folder);

// The part of a new file's name that names the cartridge `fileName` (as the
// browser records it, "" when none): without its folder and its .nes ending
// (of any case), control characters and a leading dot (which would hide the
// file) as '_', cut to 200 bytes between UTF-8 characters so that a number,
// a time and an ending still fit in the 255 bytes of a file name; "Quillaro"
// when nothing is left. Screenshots and state files are named with it.
std::string File_NamePart(const std::string& fileName);

// The process's file-creation mask, for giving a new file the mode that
// open() would have given it.
mode_t CurrentUmask();
