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

// ---- Writing a file so that a failure never costs the old one ----------------

// Writes all of data to fd and syncs it; false on any failure.
bool File_WriteAllAndSync(int fd, const char* data, size_t size);
using FileWriter = bool (*)(int fd, const char* data, size_t size);

// Replaces the regular file at path (or creates it) whole: the data goes into
// a temporary file path + tempMark + six random characters beside it, which
// is synced and renamed over path; the folder is synced after. On failure
// only the temporary file is removed, so path keeps what it held, and errno
// tells why. mode is the new file's permission bits.
bool File_ReplaceAtomically(const std::string& path, const std::string& tempMark,
                            const char* data, size_t size, mode_t mode,
                            FileWriter writer = File_WriteAllAndSync);

// Creates the folder and any missing parents, for the user only (0700, as
// the desktop's folder conventions ask). False when it is still missing.
bool File_MakeFolders(const std::string& folder);

// The user's home folder: $HOME when absolute, else the password database's;
// empty when neither gives one.
std::string File_HomeFolder();

// The process's file-creation mask, for giving a new file the mode that
// open() would have given it.
mode_t CurrentUmask();
