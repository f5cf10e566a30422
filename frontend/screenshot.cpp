#include "frontend/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/loadrom.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/note.h"
#include "platform/file.h"
#include "platform/png.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "ppu/screen.h"

namespace {

std::function<std::string()> picturesFolder;
std::function<std::time_t()> clockNow;

// Room for the time, a number and ".png" within a 255-byte file name.
constexpr size_t kMaxStem = 200;
// Pictures taken within one second that can be told apart by a number.
constexpr int kMaxAttempts = 1000;

bool EndsWithNes(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".nes";
}

std::string Stem(const std::string& cartridge) {
    std::string stem = EndsWithNes(cartridge) ? cartridge.substr(0, cartridge.size() - 4) : cartridge;
    const size_t slash = stem.rfind('/');
    if (slash != std::string::npos) stem.erase(0, slash + 1);
    if (stem.size() > kMaxStem) {
        // Cut between characters, not inside one of UTF-8's several bytes.
        size_t cut = kMaxStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    for (char& c : stem) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    // A name starting with a dot would be hidden from the user.
    if (!stem.empty() && stem.front() == '.') stem.front() = '_';
    return stem.empty() ? std::string(kAppTitle) : stem;
}

std::string Reason(int error) {
    std::string text = error != 0 ? std::strerror(error) : "the picture could not be written";
    return text;
}

// Makes `folder` and every folder above it that is missing.
bool MakeFolders(const std::string& folder, int& error) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0777) == 0) continue;
        const int made = errno;
        struct stat st {};
        if (stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        error = made == EEXIST ? ENOTDIR : made;
        return false;
    }
    return true;
}

} // namespace

std::string Screenshot_FileName(const std::string& cartridge, std::time_t when, int attempt) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) stamp[0] = '\0';
    std::string name = Stem(cartridge) + "-" + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".png";
}

void Screenshot_SetPicturesFolder(std::function<std::string()> folder) {
    picturesFolder = std::move(folder);
}

void Screenshot_SetClock(std::function<std::time_t()> now) {
    clockNow = std::move(now);
}

ScreenshotResult Screenshot_Save(const Surface& screen) {
    ScreenshotResult result;
    const std::string pictures = picturesFolder ? picturesFolder() : PicturesFolder();
    if (pictures.empty() || pictures.front() != '/') {
        result.path = "~/Pictures/" + std::string(kAppTitle);
        result.reason = "No pictures folder is known: the home folder is not set.";
        return result;
    }
    std::string folder = pictures;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    folder += std::string(folder == "/" ? "" : "/") + kAppTitle;
    int error = 0;
    if (!MakeFolders(folder, error)) {
        result.path = folder;
        result.reason = "The folder cannot be made: " + Reason(error);
        return result;
    }

    // The name is taken by creating the file, which fails if anything is
    // there already; the picture then replaces that empty file whole. The
    // empty file is the owner's to write whatever the umask says, since the
    // picture may replace only a file its owner may write.
    const std::time_t when = clockNow ? clockNow() : std::time(nullptr);
    struct stat taken {};
    for (int attempt = 1;; ++attempt) {
        result.path = folder + "/" + Screenshot_FileName(ROM_LoadedName, when, attempt);
        const int fd = open(result.path.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            const bool ready = fchmod(fd, 0600) == 0 && fstat(fd, &taken) == 0;
            const int failed = errno;
            close(fd);
            if (ready) break;
            unlink(result.path.c_str());
            result.reason = Reason(failed);
            return result;
        }
        if (errno != EEXIST) {
            result.reason = Reason(errno);
            return result;
        }
        if (attempt == kMaxAttempts) {
            result.reason = "Too many pictures have that name already.";
            return result;
        }
    }

    errno = 0;
    if (Png_Write(result.path, screen.Width(), screen.Height(), screen.Pixels())) {
        result.saved = true;
        // The picture kept the reserved file's 0600; it gets the mode a new
        // file would have had. Opened while the owner may still read it, and
        // left as it is if that fails: the picture is saved either way.
        const int fd = open(result.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            struct stat st {};
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
                (void)!fchmod(fd, 0666 & ~CurrentUmask());
            close(fd);
        }
        return result;
    }
    result.reason = Reason(errno);
    // Only the empty file made above goes, never one put there since.
    struct stat now {};
    if (lstat(result.path.c_str(), &now) == 0 && now.st_dev == taken.st_dev &&
        now.st_ino == taken.st_ino && now.st_size == 0)
        unlink(result.path.c_str());
    return result;
}

void Menu_Video_Screenshot_Click() {
    const ScreenshotResult shot = Screenshot_Save(Pant[0]);
    if (!shot.saved) {
        MsgBox("The screenshot could not be saved:\n" + shot.path + "\n\n" + shot.reason,
               kAppTitle, MsgIcon::Exclamation);
        return;
    }
    // The word first: a note too narrow for the whole name cuts its end.
    const size_t slash = shot.path.rfind('/');
    Note_Show("Saved " + shot.path.substr(slash + 1));
}
