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
// Lines the write does not touch keep their text and line ends.
//
// Where the file lives is decided at every call, like everything else here:
// a program folder that becomes read-only sends the next write to the user's
// configuration folder instead of failing silently.
#include "settings/ini.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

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

// The parsed file. The views point into `text`, which must outlive it.
struct Parsed {
    bool bom = false;
    std::vector<Line> lines;
};

Parsed Parse(std::string_view text) {
    Parsed p;
    if (text.substr(0, kBom.size()) == kBom) {
        p.bom = true;
        text.remove_prefix(kBom.size());
    }
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view raw = nl == std::string_view::npos ? text : text.substr(0, nl);
        std::string_view body = raw;
        std::string_view end;
        if (nl != std::string_view::npos) {
            bool cr = !body.empty() && body.back() == '\r';
            if (cr) body.remove_suffix(1);
            end = text.substr(body.size(), cr ? 2 : 1);
        }
        p.lines.push_back(ClassifyLine(body, end));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return p;
}

// Index of the first entry named `key` in any section named `section`, or -1.
long FindEntry(const Parsed& p, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const Line& line = p.lines[i];
        if (line.kind == LineKind::Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == LineKind::Entry && SameName(line.name, key))
            return static_cast<long>(i);
    }
    return -1;
}

// Where a new key of `section` goes: after the last entry of the first section
// of that name, or after its header when it has none; -1 when it is missing.
// Comments and blank lines at the end of a section stay with what follows.
long InsertPoint(const Parsed& p, std::string_view section) {
    long at = -1;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const Line& line = p.lines[i];
        if (line.kind == LineKind::Section) {
            if (at >= 0) break;
            if (SameName(line.name, section)) at = static_cast<long>(i);
        } else if (at >= 0 && line.kind == LineKind::Entry) {
            at = static_cast<long>(i);
        }
    }
    return at;
}

enum class LoadResult { Loaded, Missing, Failed };

LoadResult LoadFile(const std::string& path, std::string& out) {
    out.clear();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? LoadResult::Missing : LoadResult::Failed;
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) return LoadResult::Failed;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return LoadResult::Failed;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileBytes)) {
            close(fd);
            return LoadResult::Failed;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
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
    Parsed p = Parse(old);
    // New lines take the line end the file already uses.
    std::string_view nl = "\n";
    for (const Line& line : p.lines)
        if (!line.end.empty()) {
            nl = line.end;
            break;
        }
    long hit = FindEntry(p, section, key);
    long insertAt = hit < 0 ? InsertPoint(p, section) : -1;

    std::string out;
    out.reserve(old.size() + section.size() + key.size() + value.size() + 8);
    if (p.bom) out += kBom;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const Line& line = p.lines[i];
        if (static_cast<long>(i) == hit) {
            // Keep whatever stood before the value ("key = "), replace the rest.
            out += line.text.substr(0, static_cast<size_t>(line.value.data() - line.text.data()));
            out += value;
            out += line.end;
        } else if (static_cast<long>(i) == insertAt) {
            out += line.text;
            out += EndAfter(line, nl);
            out += key + '=' + value;
            out += line.end;
        } else {
            out += line.text;
            out += line.end;
        }
    }
    if (hit < 0 && insertAt < 0) {
        if (!p.lines.empty() && p.lines.back().end.empty()) out += EndAfter(p.lines.back(), nl);
        out += '[' + section + ']';
        out += nl;
        out += key + '=' + value;
        out += nl;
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

std::string Ini_Read(const std::string& section, const std::string& key) {
    std::string text;
    LoadResult r = LoadFile(Ini_Path(), text);
    if (r == LoadResult::Failed) {
        MsgBox("Errr in INI File", kAppTitle);
        EndProgram();
    }
    if (r == LoadResult::Missing) return {};
    Parsed p = Parse(text);
    long i = FindEntry(p, section, key);
    return i < 0 ? std::string() : std::string(p.lines[static_cast<size_t>(i)].value);
}

void Ini_Write(const std::string& section, const std::string& key, const std::string& value) {
    if (!Storable(section, key, value)) return;
    std::string path = Ini_Path();
    // Write through a symbolic link to the file it names, keeping the link.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    std::string old;
    LoadResult r = LoadFile(path, old);
    if (r == LoadResult::Failed) return; // never replace a file we could not read
    std::string text = Rewrite(old, section, key, value);
    if (r == LoadResult::Loaded && text == old) return;

    mode_t mode = 0644;
    struct stat st {};
    if (r == LoadResult::Loaded && stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // The rename would replace a file that could not be written in place, one
    // the user made read-only included (root passes access() on those).
    if (r == LoadResult::Loaded && (access(path.c_str(), W_OK) != 0 || (mode & 0222) == 0)) return;

    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (r == LoadResult::Missing && !dir.empty()) MakeFolders(dir);

    std::string temp = path + ".XXXXXX";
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
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}
