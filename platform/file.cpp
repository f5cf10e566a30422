#include "platform/file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool RawFile::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    // Never waits: a named pipe or a device put where a file was clicked
    // opens at once (and is refused below) instead of waiting for a writer.
    // The path is opened once and everything after goes by the descriptor,
    // so a name swapped meanwhile changes nothing.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    length_ = static_cast<int64_t>(st.st_size);
    modified_ = st.st_mtim;
    return true;
}

int64_t RawFile::Length() const {
    return fd_ < 0 ? -1 : length_;
}

bool RawFile::Unchanged() const {
    struct stat st {};
    return fstat(fd_, &st) == 0 && static_cast<int64_t>(st.st_size) == length_ &&
           st.st_mtim.tv_sec == modified_.tv_sec && st.st_mtim.tv_nsec == modified_.tv_nsec;
}

int64_t RawFile::Read(int64_t offset, void* dest, int64_t count) {
    if (fd_ < 0 || offset < 0 || count < 0) return -1;
    // Only what the file held when it was opened is read.
    const int64_t want = offset >= length_ ? 0 : std::min(count, length_ - offset);
    auto* out = static_cast<unsigned char*>(dest);
    int64_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd_, out + got, static_cast<size_t>(want - got),
                                static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // A read that would wait (EAGAIN) is a file that is not there to be
        // read; one that ends early is a file that shrank.
        if (n <= 0) return -1;
        got += n;
    }
    // A file that grew or was rewritten while it was read is not the file
    // whose length was taken.
    if (!Unchanged()) return -1;
    return got;
}

void RawFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    length_ = 0;
}

// Read without changing it where the system tells it (umask() itself can
// only be read by setting it).
mode_t CurrentUmask() {
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

bool File_WriteAllAndSync(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return fsync(fd) == 0;
}

bool File_ReplaceAtomically(const std::string& path, const std::string& tempMark,
                            const char* data, size_t size, mode_t mode, FileWriter writer) {
    std::string temp = path + tempMark + "XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && writer(fd, data, size);
    int saved = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    // Makes the rename itself durable; a failure here changes nothing done.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool File_MakeFolders(const std::string& folder) {
    size_t at = 0;
    do {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    } while (at != std::string::npos);
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string File_HomeFolder() {
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}
