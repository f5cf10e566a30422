// Reading a file as raw bytes: open, length, read N bytes at an offset, close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class RawFile {
  public:
    RawFile() = default;
    ~RawFile() { Close(); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // False when the path is empty, missing, a directory or unreadable.
    bool Open(const std::string& path);
    // The file's length in bytes, or -1 when it cannot be told.
    int64_t Length() const;
    // Reads up to count bytes at offset into dest; returns the number read,
    // or -1 on a read error. Bytes past the end of the file are not touched.
    int64_t Read(int64_t offset, void* dest, int64_t count);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

  private:
    std::FILE* file_ = nullptr;
};
