/*
 * Carries out the commands for window size, full screen, fill and TV aspect, and works out where
 * the picture goes. The commands set the menu's check marks and change Emu.ScreenMode, whose
 * setters notify; a size the user dragged is stored there without notice. The geometry functions
 * use only their arguments and all get widths from PictureWidthFor, so window and full screen
 * round alike.
 */
#include "frontend/video/window_size.h"

#include <algorithm>
#include <string>

#include "frontend/mainwindow_layout.h"
#include "ppu/screen.h"
#include "settings/ini.h"

namespace {

int SizeFromSetting(const std::string& text) {
    // The text must match exactly: "3" gives 3, but "03" or "1" falls through to the original
    // window.
    for (int size = 2; size <= kLargestPictureSize; ++size)
        if (text == std::to_string(size)) return size;
    return kOriginalWindow; // "original", nothing, or anything unknown
}

void CheckSize(int size) {
    for (int n = kOriginalWindow; n <= kLargestPictureSize; ++n)
        Emu.SizeEntry(n)->SetChecked(n == size);
}

} // namespace

void WindowSize_Load() {
    const int size = SizeFromSetting(Ini_Read("Video", "size"));
    CheckSize(size);
    Emu.ScreenMode.SetSize(size);
}

void Menu_Video_Size_Click(int size) {
    if (size < kOriginalWindow || size > kLargestPictureSize) return;
    CheckSize(size);
    Emu.ScreenMode.SetSize(size);
    Ini_Write("Video", "size", size == kOriginalWindow ? "original" : std::to_string(size));
}

void Menu_Video_FullScreen_Click() {
    const bool on = !Emu.ScreenMode.FullScreen();
    Emu.Menu_Video_FullScreen.SetChecked(on);
    Emu.ScreenMode.SetFullScreen(on);
}

void Menu_Video_FillScreen_Click() {
    const bool on = !Emu.ScreenMode.FillScreen();
    Emu.Menu_Video_FillScreen.SetChecked(on);
    Emu.ScreenMode.SetFillScreen(on);
}

void Menu_Video_TVAspect_Click() {
    const bool on = !Emu.ScreenMode.TVAspect();
    Emu.Menu_Video_TVAspect.SetChecked(on);
    Emu.ScreenMode.SetTVAspect(on);
}

bool WindowSize_Escape() {
    if (!Emu.ScreenMode.FullScreen()) return false;
    // Going through the command keeps the menu's check mark in step with the mode.
    Menu_Video_FullScreen_Click();
    return true;
}

void WindowSize_Resized(ClientSize client, bool maximised, int fitted) {
    PictureMode& mode = Emu.ScreenMode;
    // The designed window keeps its size, and full screen is the screen's.
    if (mode.Size() == kOriginalWindow || fitted == kOriginalWindow || mode.FullScreen()) return;
    if (client.Empty()) return;
    // Dragging back to the chosen size's own area forgets the drag. A maximised window is recorded
    // even at that size.
    if (!maximised && client == EnlargedClient(fitted, mode.TVAspect()))
        mode.SetDragged({}, false);
    else
        mode.SetDragged(client, maximised);
}

ClientSize WindowSize_LeastClient() {
    return EnlargedClient(2, Emu.ScreenMode.TVAspect());
}

ClientSize WindowSize_Client(int fitted) {
    const PictureMode& mode = Emu.ScreenMode;
    ClientSize client = mode.Dragged();
    // fitted may be kOriginalWindow when no enlarged size fits the screen; 2 is then used.
    if (client.Empty()) client = EnlargedClient(std::max(fitted, 2), mode.TVAspect());
    const ClientSize least = WindowSize_LeastClient();
    // The least size grows with TV Aspect, so a width of 512 dragged without it is raised to 585
    // here.
    return {std::max(client.width, least.width), std::max(client.height, least.height)};
}

// ---- Geometry ------------------------------------------------------------------

int PictureWidthFor(int height, bool tvAspect) {
    // 256 / 240 = 16 / 15; with 8 / 7 on top, 128 / 105. Rounded half up.
    const int64_t num = tvAspect ? 128 : 16;
    const int64_t den = tvAspect ? 105 : 15;
    // Adding den before dividing by 2 * den rounds to nearest: height 240 with TV aspect is 61545
    // / 210, giving 293.
    return static_cast<int>((2 * num * height + den) / (2 * den));
}

PictureRect WindowPicture(int size, bool tvAspect) {
    const int height = kPictureHeight * size;
    return {0, 0, PictureWidthFor(height, tvAspect), height};
}

ClientSize EnlargedClient(int size, bool tvAspect) {
    const PictureRect picture = WindowPicture(size, tvAspect);
    return {std::max(picture.width, kDesignedClientWidth), picture.height + kStatusLineHeight};
}

PictureRect EnlargedPicture(ClientSize client, bool tvAspect) {
    const int areaHeight = std::max(0, client.height - kStatusLineHeight);
    if (client.width <= 0 || areaHeight <= 0) return {};
    // Fill is off here, so 800 x 600 leaves 575 lines above the status line, and the picture is
    // 512 x 480 at 144, 47.
    return FullScreenPicture(client.width, areaHeight, false, tvAspect);
}

int FittingSize(int wanted, bool tvAspect, int areaWidth, int areaHeight, int extraWidth,
                int extraHeight, int minWidth) {
    // A wanted size of 1 skips the loop and returns kOriginalWindow.
    for (int size = std::min(wanted, kLargestPictureSize); size >= 2; --size) {
        const PictureRect picture = WindowPicture(size, tvAspect);
        const int width = std::max(picture.width, minWidth) + extraWidth;
        const int height = picture.height + extraHeight;
        if (width <= areaWidth && height <= areaHeight) return size;
    }
    return kOriginalWindow;
}

PictureRect FullScreenPicture(int screenWidth, int screenHeight, bool fill, bool tvAspect) {
    PictureRect r;
    int scale = 0;
    if (!fill) {
        scale = screenHeight / kPictureHeight;
        // The height alone chose this scale; a narrow screen lowers it, from 4 to 2 at 600 x 1080.
        // Reaching 0 leads to the shrinking branch below.
        while (scale > 0 && PictureWidthFor(kPictureHeight * scale, tvAspect) > screenWidth)
            --scale;
    }
    if (scale > 0) {
        r.height = kPictureHeight * scale;
        r.width = PictureWidthFor(r.height, tvAspect);
    } else {
        // Fill, or a screen smaller than the picture: as large as it goes.
        r.height = screenHeight;
        r.width = PictureWidthFor(r.height, tvAspect);
        if (r.width > screenWidth) {
            r.width = screenWidth;
            // The height whose width is the screen's: the inverse, rounded.
            const int64_t num = tvAspect ? 105 : 15;
            const int64_t den = tvAspect ? 128 : 16;
            // On a 1080 x 1920 screen with fill, the full height would need 2048 columns, so the
            // height becomes 32416 / 32 = 1013.
            r.height = static_cast<int>((2 * num * screenWidth + den) / (2 * den));
            r.height = std::min(r.height, screenHeight);
        }
    }
    r.x = (screenWidth - r.width) / 2;
    r.y = (screenHeight - r.height) / 2;
    return r;
}
