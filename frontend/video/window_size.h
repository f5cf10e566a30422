// Larger pictures for today's screens: the whole picture enlarged in the
// window (Picture 2x to 4x), full screen, and a television's pixel shape.
// All of it is opt-in: the Original window, the default, is the designed
// window exactly. The state lives here, without Qt; the Qt view of the main
// window lays itself out from Emu.ScreenMode each time that changes.
#pragma once

#include <cstdint>

#include "platform/controls.h"

// Window Size's first entry: the designed window, which shows 268 x 228
// pixels of the picture. Sizes 2 to 4 show the whole picture at that many
// screen pixels per picture pixel.
inline constexpr int kOriginalWindow = 1;
inline constexpr int kLargestPictureSize = 4;

// The designed window's client area (below the menu bar) is this wide, and
// its status line this tall; an enlarged window's client area is at least
// as wide, with the same status line along its bottom.
inline constexpr int kDesignedClientWidth = 385;
inline constexpr int kStatusLineHeight = 25;

// A window's client area, in screen pixels.
struct ClientSize {
    int width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const ClientSize&) const = default;
};

// How the main window shows the picture.
class PictureMode : public Control {
  public:
    int Size() const { return size_; }
    bool FullScreen() const { return fullScreen_; }
    bool FillScreen() const { return fillScreen_; }
    bool TVAspect() const { return tvAspect_; }
    // The client area the user gave an enlarged window by dragging its
    // edge or maximising it; empty while the window has the size chosen.
    ClientSize Dragged() const { return dragged_; }
    bool Maximised() const { return maximised_; }

    // A size set is the size chosen: the window takes it, whatever the user
    // had dragged.
    void SetSize(int size) {
        size_ = size;
        dragged_ = {};
        maximised_ = false;
        Changed();
    }
    void SetFullScreen(bool on) { fullScreen_ = on; Changed(); }
    void SetFillScreen(bool on) { fillScreen_ = on; Changed(); }
    void SetTVAspect(bool on) { tvAspect_ = on; Changed(); }
    // Told by the view, whose window has that size already: nothing to
    // notify.
    void SetDragged(ClientSize client, bool maximised) {
        dragged_ = client;
        maximised_ = maximised;
    }

  private:
    int size_ = kOriginalWindow;
    bool fullScreen_ = false;
    bool fillScreen_ = false;
    bool tvAspect_ = false;
    ClientSize dragged_;
    bool maximised_ = false;
};

// Start-up: the size from the "Video" / "size" setting ("original", "2",
// "3" or "4"; anything else, or nothing, is the Original window) and the
// check marks of the entries.
void WindowSize_Load();

// The entries' commands. A size is written to the settings at once; full
// screen, Fill Screen and TV Aspect last for the run of the program.
void Menu_Video_Size_Click(int size);
void Menu_Video_FullScreen_Click();
void Menu_Video_FillScreen_Click();
void Menu_Video_TVAspect_Click();

// Escape pressed on the main window: leaves full screen. True when it did,
// so that the key goes no further; false (and nothing happens) otherwise.
bool WindowSize_Escape();

// An enlarged window may be resized: the user drags its edge or maximises
// it, and the picture takes the largest whole scale that fits. A dragged
// size lasts for the run, or until a size is chosen (which is the one
// written to the settings); TV Aspect and full screen keep it. `fitted` is
// the enlarged size the screen allows for the one chosen (see FittingSize).
//
// The window's client area became `client` without the view asking for it
// (`maximised` when the window manager maximised it). The chosen size's own
// client area is no dragged size.
void WindowSize_Resized(ClientSize client, bool maximised, int fitted);
// The client area for the enlarged window at `fitted`: the dragged one if
// any, else the chosen size's; never below WindowSize_LeastClient().
ClientSize WindowSize_Client(int fitted);
// The least client area an enlarged window may be dragged to: Picture 2x's.
ClientSize WindowSize_LeastClient();

// ---- Geometry ------------------------------------------------------------------
// Screen pixels; Qt-free so that the tests check the numbers the view uses.

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The width of the whole picture drawn `height` pixels tall: 256/240 of the
// height, and 8/7 of that with the TV aspect, rounded to the nearest pixel.
int PictureWidthFor(int height, bool tvAspect);

// The picture inside the window at a size from 2 to 4: at the top-left corner.
PictureRect WindowPicture(int size, bool tvAspect);

// The client area of the window at a size from 2 to 4 as chosen: the whole
// picture (at least kDesignedClientWidth wide) and the status line under it.
ClientSize EnlargedClient(int size, bool tvAspect);

// The picture in an enlarged window's client area of any size: above the
// status line, at the largest whole scale that fits (beyond 4 too), centred
// on black, as in full screen.
PictureRect EnlargedPicture(ClientSize client, bool tvAspect);

// The largest size from `wanted` down to 2 whose window fits an area of
// areaWidth x areaHeight, when the window is `extraWidth` wider (at least
// `minWidth` wide) and `extraHeight` taller than its picture (frame, menu
// bar, status line); kOriginalWindow when none fits, or for `wanted` 1.
int FittingSize(int wanted, bool tvAspect, int areaWidth, int areaHeight, int extraWidth,
                int extraHeight, int minWidth);

// The picture on a full screen, centred: at the largest whole number of
// pixels per line that fits, or, with `fill`, as tall as the screen (as wide
// as it when the screen is narrower than the picture's shape).
PictureRect FullScreenPicture(int screenWidth, int screenHeight, bool fill, bool tvAspect);
