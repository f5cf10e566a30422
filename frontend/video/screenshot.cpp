#include "frontend/video/screenshot.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "frontend/loadrom.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/video/note.h"
#include "platform/file.h"
#include "platform/png.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "ppu/screen.h"

namespace {

std::function<std::string()> picturesFolder;
std::function<std::time_t()> clockNow;

// Pictures taken within one second that can be told apart by a number.
constexpr int kMaxAttempts = 1000;

std::string Reason(int error) {
    std::string text = error != 0 ? std::strerror(error) : "the picture could not be written";
    return text;
}

} // namespace

std::string Screenshot_FileName(const std::string& cartridge, std::time_t when, int attempt) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) stamp[0] = '\0';
    std::string name = File_NamePart(cartridge) + "-" + stamp;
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
    if (!File_MakeFolders(folder)) {
        result.path = folder;
        result.reason = "The folder cannot be made: " + Reason(errno);
        return result;
    }
    // Pictures of writes that were killed part-way, whatever their names.
    File_RemoveLeftoversInFolder(folder);

    std::vector<unsigned char> file;
    if (!Png_Encode(screen.Width(), screen.Height(), screen.Pixels(), file)) {
        result.path = folder;
        result.reason = Reason(errno);
        return result;
    }
    // The file takes a name only where nothing is, not even a link to
    // nothing: whatever is there already stays as it was, and the picture
    // takes the next number.
    const std::time_t when = clockNow ? clockNow() : std::time(nullptr);
    for (int attempt = 1;; ++attempt) {
        result.path = folder + "/" + Screenshot_FileName(ROM_LoadedName, when, attempt);
        errno = 0;
        if (File_Write(result.path, reinterpret_cast<const char*>(file.data()), file.size(),
                       File_WriteAllAndSync, FileExisting::Keep)) {
            result.saved = true;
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
