// The background and sprite renderers. They draw on the main window's screen
// surface and report what they touched in DirtyGrid; that state is owned by
// the front end (frontend/state.h, frontend/display.h).
#pragma once

#include <cstdint>

extern uint8_t NameCache[960];  // tile number last drawn per cell, 32 * row + col

extern int16_t SpritesDrawn;    // boolean: the previous call drew sprites
extern int16_t SpriteSaveX[64];  // 999 (or more) = nothing saved for that sprite
extern int16_t SpriteSaveY[64];

void Render_Background();
void Render_Sprites();
