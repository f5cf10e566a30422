#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system.h"

FileKind File_Kind(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileKind::Missing : FileKind::Unknown;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    return S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
}

bool File_Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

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

namespace {

// Writes all of data to fd, going on after a write that was cut short.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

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
    return WriteAll(fd, data, size) && fsync(fd) == 0;
}

namespace {

constexpr char kTempMark[] = ".partial-";
constexpr size_t kTempMarkLength = sizeof kTempMark - 1;
constexpr size_t kRandomLength = 6; // what mkostemp puts in place of XXXXXX
constexpr size_t kNameMax = 255;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of the temporary names for a target called `name`: the name
// itself, cut where the mark and the random letters would not fit a file
// name any more.
std::string TempStem(const std::string& name) {
    const size_t room = kNameMax - kTempMarkLength - kRandomLength;
    return name.size() <= room ? name : name.substr(0, room);
}

// Whether `entry` is one of our temporary names: the stem (any stem when
// `stem` is null), the mark and exactly the six letters and digits.
bool IsTempName(const char* entry, const std::string* stem) {
    const size_t length = std::strlen(entry);
    if (length < kTempMarkLength + kRandomLength + 1) return false;
    const size_t markAt = length - kRandomLength - kTempMarkLength;
    if (stem && (markAt != stem->size() || std::memcmp(entry, stem->data(), markAt) != 0))
        return false;
    if (std::memcmp(entry + markAt, kTempMark, kTempMarkLength) != 0) return false;
    for (const char* c = entry + length - kRandomLength; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// A writer holds the lock on its temporary file from just after making it
// until the rename, so one that can be locked has no writer any more. Only
// regular files of our own go; links, pipes, folders and other users'
// files stay.
void RemoveLeftoversOf(const std::string& folder, const std::string* stem) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const int dfd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        if (!IsTempName(e->d_name, stem)) continue;
        struct stat named {};
        if (fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(named.st_mode) || named.st_uid != geteuid()) continue;
        const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        if (fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dfd, e->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// Makes a temporary file for the stem in `folder` and locks it, so that no
// other writer's clean-up takes it. Another writer's clean-up may lock and
// remove it in the moment before our lock: then it is made again.
int MakeLockedTemp(const std::string& folder, const std::string& stem, std::string& temp) {
    for (int tries = 0; tries < 8; ++tries) {
        temp = folder + "/" + stem + kTempMark + "XXXXXX";
        const int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // A file system without flock gets no lock; its leftovers then stay.
            if (errno != EWOULDBLOCK) return fd;
            close(fd); // a clean-up holds it and is removing it
            continue;
        }
        struct stat mine {}, named {};
        if (fstat(fd, &mine) == 0 && lstat(temp.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            return fd;
        close(fd); // removed by a clean-up just before the lock
    }
    errno = EEXIST;
    return -1;
}

// Where a write to `path` lands: through any symbolic links to the path they
// finally name, whether or not that exists yet. Empty when the links loop.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
        target.resize(static_cast<size_t>(n));
        if (target.front() != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return {};
}

// The descriptor that a path such as /dev/stdout or /dev/fd/3 names, or -1.
// Written as it is: the file behind such a descriptor (standard output sent
// to the end of a log) is the program's to write into, not to replace.
int DescriptorOf(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t length = std::strlen(prefix);
        if (path.compare(0, length, prefix) != 0 || path.size() == length) continue;
        int fd = 0;
        for (size_t i = length; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9' || fd > 100000) return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fcntl(fd, F_GETFD) >= 0 ? fd : -1;
    }
    return -1;
}

bool IsSpecial(mode_t mode) {
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// A device or a pipe, written where it is. Opened without waiting, so that
// a pipe nobody reads fails at once; then written with waits, as a reader
// takes the data.
bool WriteInPlace(const std::string& path, const char* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !IsSpecial(st.st_mode)) {
        // Swapped for a file since it was looked at: not written in place.
        close(fd);
        errno = EEXIST;
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool written = WriteAll(fd, data, size);
    const int saved = errno;
    if (close(fd) != 0 && written) return false;
    errno = saved;
    return written;
}

void SyncFolder(const std::string& folder) {
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    fsync(dfd); // makes the rename durable; a failure changes nothing done
    close(dfd);
}

// Puts the finished temporary file at path: over what is there, or only
// where nothing is.
bool PutInPlace(const std::string& temp, const std::string& path, FileExisting existing) {
    if (existing == FileExisting::Replace) return rename(temp.c_str(), path.c_str()) == 0;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a new link fails just as well on a
    // name that is taken.
    if (link(temp.c_str(), path.c_str()) == 0) {
        unlink(temp.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    // Nor links (FAT on a memory stick): a look first, then the rename.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

bool File_Write(const std::string& given, const char* data, size_t size, FileWriter writer,
                FileExisting existing) {
    if (given.empty()) {
        errno = ENOENT;
        return false;
    }
    if (existing == FileExisting::Keep) {
        // Anything at the name, a link to nothing included, keeps it.
        struct stat st {};
        if (lstat(given.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
    } else {
        if (const int open = DescriptorOf(given); open >= 0) return WriteAll(open, data, size);
    }
    const std::string path = existing == FileExisting::Keep ? given : FollowLinks(given);
    if (path.empty()) {
        errno = ELOOP;
        return false;
    }
    struct stat old {};
    const bool exists = existing == FileExisting::Replace && stat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(path, data, size);
    if (exists && (access(path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)) {
        errno = EACCES;
        return false;
    }

    const std::string folder = FolderOf(path);
    const std::string stem = TempStem(NameOf(path));
    RemoveLeftoversOf(folder, &stem);
    std::string temp;
    const int fd = MakeLockedTemp(folder, stem, temp);
    if (fd < 0) return false;
    bool ok = writer(fd, data, size);
    int saved = errno;
    if (ok && exists && fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid); // the group at least
    // The mode last: changing the owner clears the set-id bits.
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (ok && fchmod(fd, mode) != 0) {
        ok = false;
        saved = errno;
    }
    // The lock is held through a second descriptor until the rename, so that
    // the first one's close can report a failed write first.
    const int hold = ok ? dup(fd) : -1;
    if (ok && hold < 0) saved = errno;
    if (close(fd) != 0 && ok) saved = errno, ok = false;
    ok = ok && hold >= 0;
    if (ok) {
        // Something other than a file put there meanwhile is not renamed over.
        struct stat now {};
        if (existing == FileExisting::Replace && lstat(path.c_str(), &now) == 0 &&
            !S_ISREG(now.st_mode)) {
            ok = false;
            saved = EEXIST;
        }
    }
    if (ok && !PutInPlace(temp, path, existing)) {
        ok = false;
        saved = errno;
    }
    if (!ok) unlink(temp.c_str());
    if (hold >= 0) close(hold);
    if (ok) SyncFolder(folder);
    errno = ok ? 0 : saved;
    return ok;
}

void File_RemoveLeftovers(const std::string& path) {
    const std::string stem = TempStem(NameOf(path));
    RemoveLeftoversOf(FolderOf(path), &stem);
}

void File_RemoveLeftoversInFolder(const std::string& folder) {
    RemoveLeftoversOf(folder, nullptr);
}

bool File_MakeFolders(const std::string& folder) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        if (folder[at - 1] == '/') continue; // "//" or a trailing slash
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) == 0) {
            // The umask may have taken bits the owner needs to go on.
            if (chmod(part.c_str(), 0700) != 0) return false;
            continue;
        }
        const int made = errno;
        struct stat st {};
        if (stat(part.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            errno = ENOTDIR;
            return false;
        }
        errno = made;
        return false;
    }
    return true;
}

std::string File_NamePart(const std::string& fileName) {
    constexpr size_t kMaxPart = 200;
    std::string part = fileName;
    if (const size_t slash = part.rfind('/'); slash != std::string::npos) part.erase(0, slash + 1);
    if (part.size() >= 4) {
        std::string ending = part.substr(part.size() - 4);
        for (char& c : ending)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ending == ".nes") part.resize(part.size() - 4);
    }
    if (part.size() > kMaxPart) {
        // Cut between characters, not inside one of UTF-8's several bytes.
        size_t cut = kMaxPart;
        while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80)
            --cut;
        part.resize(cut);
    }
    for (char& c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    if (!part.empty() && part.front() == '.') part.front() = '_';
    return part.empty() ? std::string(kAppTitle) : part;
}
