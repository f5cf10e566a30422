// The settings file. Our own reader and writer over the plain INI layout:
//
//   * Lines end in LF or CR LF; a UTF-8 byte-order mark at the start is skipped
//     (and kept when the file is rewritten).
//   * "[name]" starts a section. Blanks around the name are dropped. A line
//     that opens with "[" but has no "]" starts a section named by the rest of
//     the line, so a hand-edited "[Video" still groups the keys below it.
//   * "key=value": blanks (space, tab) around the key and directly after the
//     "=" belong to neither; the value is the rest of the line exactly, case
//     and trailing blanks included. The system itself writes "key=value".
//   * Blank lines, comments (first non-blank character ";" or "#") and lines
//     without "=" are ignored; entries before the first section belong to none.
//   * Section and key names match without regard to ASCII case. When a key is
//     present twice, the first one counts, for reading and for replacing.
//
// Every call goes to the file. A write builds the whole new text, writes it to
// a temporary file beside the settings file, syncs it and renames it over the
// old one, so the old file is either replaced whole or left byte-identical.
// Lines the write does not touch keep their text and line ends. Two copies of
// the program take turns on the folder's lock for the whole read-modify-write,
// so neither loses the other's change; the temporary file of a copy killed
// mid-write is removed by the next write or start.
//
// A file is read only up to 16 MiB, and in memory only as its text: no record
// is kept per line. A write whose result would pass that size is refused, so
// that no write makes a file the next start could not read.
//
// Where the file lives is decided at every call, like everything else here:
// a program folder that becomes read-only sends the next write to the user's
// configuration folder instead of failing silently. While the user has no
// file there, reads take the one beside the program, and the first write
// starts the user's file from it.
#include "settings/ini.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/file.h"
#include "platform/system.h"

namespace {

// Larger files are refused rather than loaded: nothing the system writes comes
// near this, and a runaway file must not exhaust memory.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

enum class LineKind { Other, Section, Entry };

// One line of the file: its text without the line end, and the line end itself
// ("\n", "\r\n" or "" for a last line without one).
struct Line {
    std::string_view text;
    std::string_view end;
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name
    std::string_view value; // entries only
};

Line ClassifyLine(std::string_view text, std::string_view end) {
    Line line;
    line.text = text;
    line.end = end;
    std::string_view s = Trim(text);
    if (s.empty() || s.front() == ';' || s.front() == '#') return line;
    if (s.front() == '[') {
        s.remove_prefix(1);
        size_t close = s.find(']');
        line.kind = LineKind::Section;
        line.name = Trim(close == std::string_view::npos ? s : s.substr(0, close));
        return line;
    }
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = LineKind::Entry;
    line.name = Trim(text.substr(0, eq));
    std::string_view value = text.substr(eq + 1);
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    line.value = value;
    return line;
}

// Calls f(index, line) for every line of the file, the byte-order mark
// skipped, until f returns false. Nothing is stored per line, so that memory
// stays the size of the text whatever the file is made of (16 MiB of line
// feeds are 16 million lines).
template <typename F> void ForEachLine(std::string_view text, F&& f) {
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    for (size_t index = 0; !text.empty(); ++index) {
        // Empty lines are most of what a runaway file holds; they need no search.
        if (text.front() == '\n') {
            Line empty;
            empty.end = text.substr(0, 1);
            if (!f(index, empty)) return;
            text.remove_prefix(1);
            continue;
        }
        const size_t nl = text.find('\n');
        std::string_view body = nl == std::string_view::npos ? text : text.substr(0, nl);
        std::string_view end;
        if (nl != std::string_view::npos) {
            const bool cr = !body.empty() && body.back() == '\r';
            if (cr) body.remove_suffix(1);
            end = text.substr(body.size(), cr ? 2 : 1);
        }
        if (!f(index, ClassifyLine(body, end))) return;
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
}

constexpr size_t kNone = static_cast<size_t>(-1);

// What a write needs to know before it copies the file: the first entry named
// `key` in a section named `section` (`hit`); else where a new key of that
// section goes (`insertAt`: after the last entry of the first section of that
// name, or after its header when it has none); the line end the file uses;
// and the last line, when it has no line end.
struct Survey {
    size_t hit = kNone;
    size_t insertAt = kNone;
    std::string_view nl = "\n";
    bool sawEnd = false;
    bool lastHasNoEnd = false;
    Line last;
};

Survey SurveyFile(std::string_view text, std::string_view section, std::string_view key) {
    Survey s;
    bool inSection = false;
    bool firstSectionDone = false;
    ForEachLine(text, [&](size_t i, const Line& line) {
        if (!s.sawEnd && !line.end.empty()) {
            s.nl = line.end;
            s.sawEnd = true;
        }
        if (line.kind == LineKind::Section) {
            inSection = SameName(line.name, section);
            if (s.insertAt != kNone) firstSectionDone = true;
            if (inSection && s.insertAt == kNone) s.insertAt = i;
        } else if (inSection && line.kind == LineKind::Entry) {
            if (s.hit == kNone && SameName(line.name, key)) s.hit = i;
            if (!firstSectionDone) s.insertAt = i;
        }
        s.last = line;
        s.lastHasNoEnd = line.end.empty();
        return true;
    });
    return s;
}

// The value of the first entry named `key` in any section named `section`.
// The same reading of the lines as ForEachLine and ClassifyLine, in one tight
// pass: every start-up reads the whole file once per option, and a file of
// the largest size may be eight million lines.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    const char* const p = text.data();
    const size_t n = text.size();
    bool inSection = false;
    for (size_t pos = 0; pos < n;) {
        // A plain loop: most lines of such a file are a few bytes long, too
        // short to repay a library search's set-up.
        size_t lineEnd = pos;
        while (lineEnd < n && p[lineEnd] != '\n')
            ++lineEnd;
        const bool nl = lineEnd < n;
        size_t bodyEnd = lineEnd;
        if (nl && bodyEnd > pos && p[bodyEnd - 1] == '\r') --bodyEnd;
        const std::string_view body(p + pos, bodyEnd - pos);
        pos = nl ? lineEnd + 1 : n;

        size_t first = 0;
        while (first < body.size() && IsBlank(body[first]))
            ++first;
        if (first == body.size()) continue;
        const char c = body[first];
        if (c == '[') {
            std::string_view rest = body.substr(first + 1);
            const size_t close = rest.find(']');
            inSection = SameName(
                Trim(close == std::string_view::npos ? rest : rest.substr(0, close)), section);
        } else if (inSection && c != ';' && c != '#') {
            size_t eq = first;
            while (eq < body.size() && body[eq] != '=')
                ++eq;
            if (eq == body.size() || !SameName(Trim(body.substr(0, eq)), key)) continue;
            std::string_view value = body.substr(eq + 1);
            while (!value.empty() && IsBlank(value.front()))
                value.remove_prefix(1);
            return value;
        }
    }
    return std::nullopt;
}

// Missing: no such file (or a folder on its path is no folder). Unreachable:
// a folder on its path cannot be entered, so whether the file exists cannot
// be told. Failed: the file exists and cannot be read, or is too large.
enum class LoadResult { Loaded, Missing, Unreachable, Failed };

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool Enterable(const std::string& folder) {
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(folder.c_str(), X_OK) == 0;
}

LoadResult OpenFailure(const std::string& path) {
    if (errno == ENOENT || errno == ENOTDIR) return LoadResult::Missing;
    return Enterable(FolderOf(path)) ? LoadResult::Failed : LoadResult::Unreachable;
}

// The whole file, read with a bound: opened without waiting (a named pipe put
// in its place must not stop the program), checked to be a regular file on
// the open descriptor, and sized once, so the memory taken is the file's size.
LoadResult LoadFile(const std::string& path, std::string& out, struct stat* info = nullptr) {
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return OpenFailure(path);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        close(fd);
        return LoadResult::Failed;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        // One byte more than the limit tells a file grown past it.
        if (got == out.size()) {
            if (out.size() >= static_cast<size_t>(kMaxFileBytes) + 1) break;
            out.resize(std::min(out.size() + 8192, static_cast<size_t>(kMaxFileBytes) + 1));
        }
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            out.clear();
            return LoadResult::Failed;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got > static_cast<size_t>(kMaxFileBytes)) {
        out.clear();
        return LoadResult::Failed;
    }
    out.resize(got);
    if (info) *info = st;
    return LoadResult::Loaded;
}

bool WriteAllAndSync(int fd, const char* data, size_t size) {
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

// Names and values that would break the line structure are not stored.
bool Storable(std::string_view section, std::string_view key, std::string_view value) {
    auto hasLineEnd = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value)) return false;
    if (section.find(']') != section.npos || Trim(section) != section) return false;
    if (key.empty() || Trim(key) != key || key.find('=') != key.npos) return false;
    return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

// The line end to give a last line that had none when something follows it.
// A line whose text ends in CR (a CR that no LF followed) gets CR LF, so that
// the CR stays part of its text instead of becoming half of the new line end.
std::string_view EndAfter(const Line& line, std::string_view nl) {
    if (!line.end.empty()) return line.end;
    if (!line.text.empty() && line.text.back() == '\r') return "\r\n";
    return nl;
}

std::string Rewrite(std::string_view old, const std::string& section, const std::string& key,
                    const std::string& value) {
    const Survey s = SurveyFile(old, section, key);
    const size_t insertAt = s.hit == kNone ? s.insertAt : kNone;

    std::string out;
    out.reserve(old.size() + section.size() + key.size() + value.size() + 8);
    if (old.substr(0, kBom.size()) == kBom) out += kBom;
    ForEachLine(old, [&](size_t i, const Line& line) {
        if (i == s.hit) {
            // Keep whatever stood before the value ("key = "), replace the rest.
            out += line.text.substr(0, static_cast<size_t>(line.value.data() - line.text.data()));
            out += value;
            out += line.end;
        } else if (i == insertAt) {
            out += line.text;
            out += EndAfter(line, s.nl);
            out += key + '=' + value;
            out += line.end;
        } else {
            out += line.text;
            out += line.end;
        }
        return true;
    });
    if (s.hit == kNone && insertAt == kNone) {
        if (s.lastHasNoEnd) out += EndAfter(s.last, s.nl);
        out += '[' + section + ']';
        out += s.nl;
        out += key + '=' + value;
        out += s.nl;
    }
    return out;
}

bool FolderAccepts(const std::string& folder) {
    return access(folder.c_str(), W_OK) == 0;
}

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not absolute (a
// relative one is to be ignored). Empty when no home folder can be found.
std::string UserConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.config";
}

// Creates the folder and any missing parents, as XDG asks, for the user only.
void MakeFolders(const std::string& folder) {
    size_t at = 0;
    do {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    } while (at != std::string::npos);
}

// The settings folder locked against the other copies of the program for one
// read-modify-write. The lock is the kernel's (flock on the folder itself, so
// no lock file is left about): a copy that is killed while it holds it lets
// go at once. A copy that is stopped holding it is waited for a short while
// only; the write is then dropped, as any write that cannot be made is.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) {
        fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        for (int tries = 0; tries < 500; ++tries) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            // A file system without flock (some network ones) gets no lock,
            // and the write goes ahead unserialised, as before.
            if (errno != EWOULDBLOCK && errno != EINTR) {
                held_ = true;
                return;
            }
            usleep(1000);
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

constexpr std::string_view kTempMark = ".partial-";

// Whether `name` is one of the temporary files a write makes beside `file`:
// the file's name, ".partial-" and the six letters and digits mkostemp adds.
bool IsTempName(std::string_view name, std::string_view file) {
    if (name.size() != file.size() + kTempMark.size() + 6) return false;
    if (name.substr(0, file.size()) != file) return false;
    if (name.substr(file.size(), kTempMark.size()) != kTempMark) return false;
    for (char c : name.substr(file.size() + kTempMark.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Removes the temporary files that a copy killed during a write left beside
// `path`. Only called under the folder lock: a running copy has a temporary
// file only while it holds that lock, so every one found is a leftover.
// Only our own regular files of that exact name shape go.
void RemoveLeftovers(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string file = path.substr(path.rfind('/') + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const int dfd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        if (!IsTempName(e->d_name, file)) continue;
        struct stat st {};
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        unlinkat(dfd, e->d_name, 0);
    }
    closedir(dir);
}

bool HasLeftovers(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string file = path.substr(path.rfind('/') + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = readdir(dir))
        if (IsTempName(e->d_name, file)) found = true;
    closedir(dir);
    return found;
}

// The path a symbolic link at `path` finally names (the link is kept and
// written through); `path` itself when it is no link or cannot be resolved.
std::string Resolved(const std::string& path) {
    std::string p = path;
    if (char* real = realpath(p.c_str(), nullptr)) {
        p = real;
        std::free(real);
    }
    return p;
}

// Said once (per folder) when the user's settings folder cannot be entered.
void SayUnreachable(const std::string& path) {
    static std::string saidFor;
    if (saidFor == path) return;
    saidFor = path;
    std::fprintf(stderr,
                 "quillaro: cannot enter the settings folder %s; starting on the defaults, "
                 "options will not be saved\n",
                 FolderOf(path).c_str());
}

// The file beside the program, which an installed program reads while the
// user has no file of their own (empty when that is where writes go anyway).
std::string BesidePath() {
    const std::string beside = ProgramFolder() + "/" + kIniFileName;
    return beside == Ini_Path() ? std::string() : beside;
}

// The settings text as a read sees it: the user's file, or while there is
// none, the one beside the program.
LoadResult LoadSettings(std::string& text) {
    const std::string path = Ini_Path();
    LoadResult r = LoadFile(path, text);
    if (r == LoadResult::Unreachable) SayUnreachable(path);
    if (r == LoadResult::Missing || r == LoadResult::Unreachable) {
        const std::string beside = BesidePath();
        if (!beside.empty()) {
            const LoadResult b = LoadFile(beside, text);
            if (b == LoadResult::Loaded || b == LoadResult::Failed) return b;
        }
        return LoadResult::Missing;
    }
    return r;
}

} // namespace

IniFileWriter Ini_FileWriter = WriteAllAndSync;
IniFolderCheck Ini_FolderWritable = FolderAccepts;

std::string Ini_Path() {
    const std::string folder = ProgramFolder();
    if (Ini_FolderWritable(folder)) return folder + "/" + kIniFileName;
    const std::string config = UserConfigFolder();
    // With no home at all the program's folder is still the best guess; a
    // write there fails and is ignored, as any failed write is.
    if (config.empty()) return folder + "/" + kIniFileName;
    return config + "/quillaro/" + kIniFileName;
}

void Ini_RemoveLeftovers() {
    const std::string path = Resolved(Ini_Path());
    if (!HasLeftovers(path)) return;
    // Not waiting: a copy writing now holds the lock, and a later start
    // gets another chance.
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveLeftovers(path);
    close(fd);
}

std::string Ini_Read(const std::string& section, const std::string& key) {
    std::string text;
    const LoadResult r = LoadSettings(text);
    if (r == LoadResult::Failed) {
        MsgBox("Errr in INI File", kAppTitle);
        EndProgram(kExitOnMessage);
    }
    if (r != LoadResult::Loaded) return {};
    const std::optional<std::string_view> value = FindValue(text, section, key);
    return value ? std::string(*value) : std::string();
}

void Ini_Write(const std::string& section, const std::string& key, const std::string& value) {
    if (!Storable(section, key, value)) return;
    const std::string path = Resolved(Ini_Path());
    const std::string dir = FolderOf(path);
    struct stat dirInfo {};
    if (stat(dir.c_str(), &dirInfo) != 0 && errno == ENOENT) MakeFolders(dir);

    // Another copy's write between our read and our rename would be lost.
    FolderLock lock(dir);
    if (!lock.Held()) return;
    RemoveLeftovers(path);

    std::string old;
    struct stat st {};
    LoadResult r = LoadFile(path, old, &st);
    bool created = r == LoadResult::Missing;
    if (created) {
        // The first write of an installed program starts from the file
        // beside it, so that nothing of that one is lost.
        const std::string beside = BesidePath();
        if (!beside.empty()) {
            const LoadResult b = LoadFile(beside, old);
            if (b == LoadResult::Failed || b == LoadResult::Unreachable) return;
        }
    }
    if (r == LoadResult::Failed || r == LoadResult::Unreachable)
        return; // never replace a file we could not read
    std::string text = Rewrite(old, section, key, value);
    // A file the next read would refuse must not be written.
    if (text.size() > static_cast<size_t>(kMaxFileBytes)) return;
    if (!created && text == old) return;

    const mode_t mode = created ? (0666 & ~CurrentUmask()) : (st.st_mode & 07777);
    // The rename would replace a file that could not be written in place, one
    // the user made read-only included (root passes access() on those).
    if (!created && (access(path.c_str(), W_OK) != 0 || (mode & 0222) == 0)) return;

    std::string temp = path + std::string(kTempMark) + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool ok = fchmod(fd, mode) == 0 && Ini_FileWriter(fd, text.data(), text.size());
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return;
    }
    // Make the rename itself durable; failure here changes nothing already done.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}
