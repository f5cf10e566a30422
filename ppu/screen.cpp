#include "ppu/screen.h"

// Sizes. The window frame of Pant[0] shows 268 x 228 pixels of content, but
// what matters is what the code draws: the renderers draw a 256 x 240
// picture and nothing else, so Pant[0] holds exactly that (the window shows
// its top 228 lines; the bottom 12 are drawn but not visible). Pant[1] is
// the target of the 2x copy, so it is 512 x 480 and keeps all of it.
// The surfaces are constructed with their sizes here, before main(); no
// static initialiser elsewhere uses them.
Surface Pant[2] = {Surface(kPictureWidth, kPictureHeight, RGB(0, 0, 0)),
                   Surface(2 * kPictureWidth, 2 * kPictureHeight, RGB(0, 0, 0))};
// The sprite renderer's save area; only its top-left 64 x 64 is used.
Surface Sprite(256, 256, RGB(0, 0, 0));

int16_t DoubleBuffer = kFalse;
int16_t Mode2X = kFalse;
int16_t DirtyRects = kFalse;
int16_t UseMask = kFalse;

int16_t DirtyGrid[kDirtyDim * kDirtyDim] = {};
int16_t RedrawAll = kFalse;
