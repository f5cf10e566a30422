// The settings file's handling: where it lives, the folder's lock, the
// bounded read and the atomic write. Its text format is settings/ini_text.h.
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

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/file.h"
#include "platform/system.h"
#include "settings/ini_text.h"

namespace {

// Larger files are refused rather than loaded: nothing the system writes comes
// near this, and a runaway file must not exhaust memory.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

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

bool FolderAccepts(const std::string& folder) {
    return access(folder.c_str(), W_OK) == 0;
}

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not absolute (a
// relative one is to be ignored). Empty when no home folder can be found.
std::string UserConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

// The settings folder locked against the other copies of the program for one
// read-modify-write. The lock is the kernel's (flock on the folder itself, so
// no lock file is left about): a copy that is killed while it holds it lets
// go at once. A copy that is stopped holding it is waited for a while
// only; the write is then dropped, as any write that cannot be made is.
// The wait is at least 500 tries a millisecond apart and at least 10 s: on a
// loaded machine the copy holding the lock may be descheduled with it, and a
// copy writing one key after another takes it again at once on waking, so a
// waiter can miss it for seconds; a lock held that long by a copy that is not
// stopped is what the wait must outlast.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) {
        fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int tries = 0; tries < 500 || std::chrono::steady_clock::now() < giveUp; ++tries) {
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

// Said once (per folder) when the user's settings folder cannot be entered,
// with what the program starts on instead: the file beside the program when
// one was read (`startsOn`), else the defaults.
void SayUnreachable(const std::string& path, const std::string& startsOn) {
    static std::string saidFor;
    if (saidFor == path) return;
    saidFor = path;
    const std::string what = startsOn.empty() ? "the defaults" : "the settings in " + startsOn;
    std::fprintf(stderr,
                 "quillaro: cannot enter the settings folder %s; starting on %s, "
                 "options will not be saved\n",
                 FolderOf(path).c_str(), what.c_str());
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
    if (r == LoadResult::Missing || r == LoadResult::Unreachable) {
        const std::string beside = BesidePath();
        const LoadResult b = beside.empty() ? LoadResult::Missing : LoadFile(beside, text);
        // A file beside that cannot be read ends the program on its message.
        if (r == LoadResult::Unreachable && b != LoadResult::Failed)
            SayUnreachable(path, b == LoadResult::Loaded ? beside : std::string());
        if (b == LoadResult::Loaded || b == LoadResult::Failed) return b;
        return LoadResult::Missing;
    }
    return r;
}

} // namespace

IniFileWriter Ini_FileWriter = File_WriteAllAndSync;
IniFolderCheck Ini_FolderWritable = FolderAccepts;

std::string Ini_Path() {
    const std::string folder = ProgramFolder();
    // An installed copy's folder holds programs (/usr/games, ~/.local/bin)
    // and no settings, even where the user may write to it.
    if (!ProgramInstalled() && Ini_FolderWritable(folder)) return folder + "/" + kIniFileName;
    const std::string config = UserConfigFolder();
    // With no home at all the program's folder is still the best guess; a
    // write there fails and is ignored, as any failed write is.
    if (config.empty()) return folder + "/" + kIniFileName;
    return config + "/quillaro/" + kIniFileName;
}

void Ini_RemoveLeftovers() {
    // A copy writing now holds the lock on its temporary file, which stays.
    File_RemoveLeftovers(Resolved(Ini_Path()));
}

std::string Ini_Read(const std::string& section, const std::string& key) {
    std::string text;
    const LoadResult r = LoadSettings(text);
    if (r == LoadResult::Failed) {
        MsgBox("Errr in INI File", kAppTitle);
        EndProgram(kExitOnMessage);
    }
    if (r != LoadResult::Loaded) return {};
    const std::optional<std::string_view> value = IniText_Find(text, section, key);
    return value ? std::string(*value) : std::string();
}

void Ini_Write(const std::string& section, const std::string& key, const std::string& value) {
    Ini_WriteSection(section, {{key, value}});
}

void Ini_WriteSection(const std::string& section, const std::vector<IniEntry>& entries) {
    for (const IniEntry& e : entries)
        if (!IniText_Storable(section, e.first, e.second)) return;
    const std::string path = Resolved(Ini_Path());
    const std::string dir = FolderOf(path);
    struct stat dirInfo {};
    if (stat(dir.c_str(), &dirInfo) != 0 && errno == ENOENT) File_MakeFolders(dir);

    // Another copy's write between our read and our rename would be lost.
    FolderLock lock(dir);
    if (!lock.Held()) return;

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
    std::string text = old;
    for (const IniEntry& e : entries)
        text = IniText_Set(text, section, e.first, e.second);
    // A file the next read would refuse must not be written.
    if (text.size() > static_cast<size_t>(kMaxFileBytes)) return;
    if (!created && text == old) return;

    // The one writer's policy: a file that may not be written is refused, a
    // replaced one keeps its mode and owner, killed writers' leftovers go.
    File_Write(path, text.data(), text.size(), Ini_FileWriter);
}
