// The colour table and the tile cache: both pattern tables drawn once,
// pre-coloured, with mirrored copies and masks, on every write to $3F03/$3F13.
#pragma once

#include <cstdint>

#include "platform/surface.h"

// Packed RGB of a colour index; black outside 0-63.
uint32_t PPU_Colour(int16_t index);

// Pat[0..3] colours (table 0 sprite colours, table 1 background colours,
// then both mirrored), Pat[4..7] their masks; Pat[8..15] only get cleared.
inline constexpr uint32_t kPatGrey = RGB(128, 128, 128);
extern Surface Pat[16];
// All sixteen back to plain grey, as before the first rebuild.
void PPU_ClearTileCache();

void PPU_BuildTileCache();
