#include "platform/png.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/file.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kMaxSide = 8192;

void PutBE32(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

uint32_t GetBE32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void PutChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data,
              size_t size) {
    PutBE32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    // The CRC covers the type and the data, not the length.
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    PutBE32(out, static_cast<uint32_t>(crc));
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Where a write to `path` lands: through any symbolic links to the path they
// finally name, whether or not that exists yet. Empty when the links loop.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) return {};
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

constexpr const char kTempPrefix[] = ".quillaro-png-";
constexpr size_t kTempPrefixLength = sizeof kTempPrefix - 1;

// Whether `name` is one of our temporary files: the prefix and the six
// letters and digits that mkostemp adds, nothing more.
bool IsTempName(const char* name) {
    if (std::strncmp(name, kTempPrefix, kTempPrefixLength) != 0) return false;
    const char* rest = name + kTempPrefixLength;
    if (std::strlen(rest) != 6) return false;
    for (const char* c = rest; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// Removes the temporary files that writers killed part-way left in `folder`.
// A writer holds a lock on its temporary file from just after making it
// until the rename, so one that can be locked has no writer any more. Only
// regular files of our own with exactly that name go; links, pipes, devices
// and other people's files stay.
void RemoveLeftovers(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const int dfd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        if (!IsTempName(e->d_name)) continue;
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

// Makes a temporary file in `folder` and locks it, so that no other writer's
// clean-up takes it. Another writer's clean-up may lock and remove it in the
// moment before our lock: then it is made again. -1 when none can be made.
int MakeLockedTemp(const std::string& folder, std::string& temp) {
    for (int tries = 0; tries < 8; ++tries) {
        temp = folder + "/" + kTempPrefix + "XXXXXX";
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

// Writes the file so that a failure never costs what was at the path: a
// regular file (or none) is replaced by renaming a finished temporary file
// from the same folder over it, and a failure removes only that temporary
// file. A file that exists and cannot be written is refused, as the settings
// writer refuses one: root passes access() on a read-only file, so a file
// without any write bit is refused for everybody. A replaced file keeps its
// mode, and its owner and group where the process may set them. Anything
// else that is given on purpose, a device or a pipe such as /dev/stdout, is
// written as it is, and is never removed. On failure errno says why.
bool WriteFileSafely(const std::string& given, const unsigned char* data, size_t size) {
    // A descriptor the program already has (--png /dev/stdout) is written
    // as it is: never replaced, even when it leads to a file.
    if (const int open = DescriptorOf(given); open >= 0) return WriteAll(open, data, size);
    struct stat st {};
    if (stat(given.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // A pipe with no reader fails at once instead of waiting for one.
        const int fd = open(given.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return false;
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        bool written = WriteAll(fd, data, size);
        const int saved = errno;
        written = (close(fd) == 0) && written;
        if (!written && errno == 0) errno = saved;
        return written;
    }

    const std::string path = FollowLinks(given);
    if (path.empty()) {
        errno = ELOOP;
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    struct stat old {};
    const bool replacing = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && (access(path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)) {
        errno = EACCES;
        return false;
    }
    RemoveLeftovers(folder);

    std::string temp;
    const int fd = MakeLockedTemp(folder, temp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size);
    if (ok && replacing && fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid); // the group at least
    // The mode last: changing the owner clears the set-id bits.
    const mode_t mode = replacing ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    ok = ok && fchmod(fd, mode) == 0;
    // The lock is held through a second descriptor until the rename, so that
    // the first one's close can report a failed write first.
    const int hold = ok ? dup(fd) : -1;
    ok = (close(fd) == 0) && ok && hold >= 0;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    const int saved = errno;
    if (!ok) unlink(temp.c_str());
    if (hold >= 0) close(hold);
    errno = saved;
    return ok;
}

} // namespace

bool Png_Write(const std::string& path, int width, int height, const uint32_t* pixels) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        errno = EINVAL;
        return false;
    }

    // Every row starts with filter type 0 (none); flat pictures compress well
    // enough without a filter.
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    std::vector<unsigned char> raw(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = raw.data() + rowBytes * y;
        row[0] = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * width + x];
            row[1 + 3 * x] = static_cast<unsigned char>(c);
            row[2 + 3 * x] = static_cast<unsigned char>(c >> 8);
            row[3 + 3 * x] = static_cast<unsigned char>(c >> 16);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        errno = ENOMEM;
        return false;
    }

    std::vector<unsigned char> file(std::begin(kSignature), std::end(kSignature));
    std::vector<unsigned char> header;
    PutBE32(header, static_cast<uint32_t>(width));
    PutBE32(header, static_cast<uint32_t>(height));
    // 8 bits per channel, colour type 2 (RGB), deflate, filter method 0, no interlace
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(file, "IHDR", header.data(), header.size());
    PutChunk(file, "IDAT", packed.data(), packedSize);
    PutChunk(file, "IEND", nullptr, 0);

    return WriteFileSafely(path, file.data(), file.size());
}

bool Png_Read(const std::string& path, PngImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (file.size() < 8 ||
        !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        error = "not a PNG file";
        return false;
    }

    int width = 0, height = 0;
    bool sawHeader = false, sawEnd = false;
    std::vector<unsigned char> packed;
    for (size_t at = 8; at < file.size() && !sawEnd;) {
        if (file.size() - at < 12) {
            error = "truncated chunk";
            return false;
        }
        const uint32_t size = GetBE32(&file[at]);
        if (size > file.size() - at - 12) {
            error = "truncated chunk";
            return false;
        }
        const unsigned char* type = &file[at + 4];
        const unsigned char* data = &file[at + 8];
        const uLong crc = crc32(0L, type, size + 4);
        if (crc != GetBE32(data + size)) {
            error = "damaged chunk (CRC)";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            if (size != 13) {
                error = "bad IHDR";
                return false;
            }
            const uint32_t w = GetBE32(data), h = GetBE32(data + 4);
            if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
                error = "unsupported size";
                return false;
            }
            if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                error = "not an 8-bit RGB, non-interlaced picture";
                return false;
            }
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            sawHeader = true;
        } else if (name == "IDAT") {
            packed.insert(packed.end(), data, data + size);
        } else if (name == "IEND") {
            sawEnd = true;
        }
        at += 12 + size;
    }
    if (!sawHeader || !sawEnd) {
        error = "missing IHDR or IEND";
        return false;
    }

    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    std::vector<unsigned char> raw(rowBytes * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        rawSize != raw.size()) {
        error = "damaged picture data";
        return false;
    }

    // Undo the row filters in place: each byte is predicted from the byte one
    // pixel to the left (a), above (b) and above-left (c).
    for (int y = 0; y < height; ++y) {
        unsigned char* row = raw.data() + rowBytes * y;
        const unsigned char* above = y > 0 ? row - rowBytes : nullptr;
        const int filter = row[0];
        if (filter > 4) {
            error = "unknown row filter";
            return false;
        }
        for (size_t i = 1; i < rowBytes; ++i) {
            const int a = i > 3 ? row[i - 3] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i > 3 ? above[i - 3] : 0;
            int predicted = 0;
            switch (filter) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default: break;
            }
            row[i] = static_cast<unsigned char>(row[i] + predicted);
        }
    }

    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = raw.data() + rowBytes * y + 1;
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<size_t>(y) * width + x] =
                row[3 * x] + 256u * row[3 * x + 1] + 65536u * row[3 * x + 2];
    }
    return true;
}
