#include "platform/file.h"

#include <sys/stat.h>

bool RawFile::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    struct stat st {};
    // fopen succeeds on a directory on some systems; a directory is no image.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    file_ = std::fopen(path.c_str(), "rb");
    return file_ != nullptr;
}

int64_t RawFile::Length() const {
    if (!file_) return -1;
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t RawFile::Read(int64_t offset, void* dest, int64_t count) {
    if (!file_ || offset < 0 || count < 0) return -1;
    if (count == 0) return 0;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return -1;
    size_t got = std::fread(dest, 1, static_cast<size_t>(count), file_);
    if (got < static_cast<size_t>(count) && std::ferror(file_)) return -1;
    return static_cast<int64_t>(got);
}

void RawFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}
