// What the harnesses share: a file that lives in memory, for code that opens
// files by path (written once per input, opened through /proc/self/fd, never
// touching a disk), and a way to report a broken promise as a crash.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class MemoryFile {
  public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Makes the file hold exactly these bytes.
    void Set(const uint8_t* data, size_t size) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    }
    const std::string& Path() const { return path_; }

  private:
    int fd_;
    std::string path_;
};

// Ends the run with a message libFuzzer reports as a crash, input saved.
[[noreturn]] inline void FuzzFault(const char* what) {
    std::fprintf(stderr, "fault: %s\n", what);
    std::abort();
}
