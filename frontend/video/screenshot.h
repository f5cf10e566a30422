// Screenshots from the main window ("Save Screenshot", F12): the shown
// screen's whole picture as a PNG in the user's pictures folder, under
// Quillaro/, named after the cartridge and the time. An existing file is
// never replaced: a name already taken gets a number.
#pragma once

#include <ctime>
#include <functional>
#include <string>

class Surface;

// The file name for a picture of `cartridge` (a file name as the browser
// records it, "" when none was loaded) taken at local time `when`:
// "NES15-NTSC-20261225-153012.png" for NES15-NTSC.NES, then
// "...-153012-2.png" for the second try (attempt 2) and so on. The
// cartridge's part is File_NamePart's (platform/file.h), as the state
// files' is: the .nes ending goes, control characters and a leading dot
// become '_', and it is cut to 200 bytes, so the name stays well within the
// 255 bytes a file name may have.
std::string Screenshot_FileName(const std::string& cartridge, std::time_t when, int attempt = 1);

// Where pictures go and what time it is. Tests set their own; empty
// functions bring back the user's pictures folder (PicturesFolder) and the
// system's clock.
void Screenshot_SetPicturesFolder(std::function<std::string()> folder);
void Screenshot_SetClock(std::function<std::time_t()> now);

struct ScreenshotResult {
    bool saved = false;
    std::string path;   // the file written, or the file or folder that failed
    std::string reason; // why it failed, for the user
};

// Writes the whole of `screen` to a new file in the pictures folder's
// Quillaro/, making the folders it needs. Shows nothing.
ScreenshotResult Screenshot_Save(const Surface& screen);

// The command: saves Pant[0], then names the file in the note over the
// picture ("Saved NAME.png", see frontend/video/note.h), or shows a message box
// with the path and the reason. The machine goes on as it was either way.
void Menu_Video_Screenshot_Click();
