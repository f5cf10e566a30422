// The background and sprite renderers. They draw on the main window's screen
// surface and report what they touched in DirtyGrid; that state is owned by
// ppu/screen.h.
#pragma once

#include <cstdint>

extern uint8_t NameCache[960]; // tile number last drawn per cell, 32 * row + col

extern int16_t SpritesDrawn;    // boolean: the previous call drew sprites
extern int16_t SpriteSaveX[64]; // 999 (or more) = nothing saved for that sprite
extern int16_t SpriteSaveY[64];

// Cells (32 * row + col) of the picture that the background pass drew, or a
// clear of the screen wiped, since the last sprite pass. The pieces saved
// under the previous frame's sprites are older than these pixels, so the
// sprite pass puts none of them back there; it empties the record.
extern uint8_t CellRedrawn[960];
// Every cell counts as newer than the saved pieces: for the clears of Pant[0].
void Render_ScreenCleared();

void Render_Background();
void Render_Sprites();
