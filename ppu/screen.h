// The screens the renderers draw on and the state of how they are drawn: the
// two screen surfaces, the sprite save area, the video options, and the
// markers of what changed. The renderers (ppu/) write them; the display
// set-up and the frame copy (frontend/video/display.h) and the window read them.
#pragma once

#include <cstdint>

#include "platform/bool16.h"
#include "platform/surface.h"

// The picture the renderers draw: 256 x 240 pixels at Pant[0]'s top-left.
inline constexpr int kPictureWidth = 256;
inline constexpr int kPictureHeight = 240;

// Pant[0] is the shown screen the renderers draw on (256 x 240 picture at its
// top-left); Pant[1] is the hidden target of the frame copy, large enough for
// the 2x copy. Sprite is the sprite renderer's save area.
extern Surface Pant[2];
extern Surface Sprite;

// ---- Video options (16-bit booleans; 0 until the main window's start-up) -----
extern int16_t DoubleBuffer;
extern int16_t Mode2X;
extern int16_t DirtyRects;
extern int16_t UseMask;

// ---- Display markers ------------------------------------------------------------
// 18 x 18 blocks of 16 x 16 pixels; element [c][r] (column, row) is stored at
// r * 18 + c. Columns 0-15, rows 0-14 cover the picture; the sprite renderer
// may also mark column 16 and row 15, which the frame copy never clears.
inline constexpr int kDirtyDim = 18;
extern int16_t DirtyGrid[kDirtyDim * kDirtyDim];
inline int16_t& DirtyCell(int c, int r) { return DirtyGrid[r * kDirtyDim + c]; }

extern int16_t RedrawAll;
