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

// What the cache was last drawn from: the pattern tables and the eight
// palette entries as they were at the last rebuild (later writes reach the
// cache only at the next rebuild), or nothing since the last clear. Kept so
// that a saved machine can have its cache drawn again exactly.
struct TileCacheSource {
    bool Drawn = false; // false: all sixteen surfaces plain grey
    uint8_t Patterns[0x2000] = {};
    uint8_t Palette[8] = {}; // $3F00-$3F03, then $3F10-$3F13
};
extern TileCacheSource PPU_TileCacheSource;
// Makes the cache what `source` draws, without running window events: grey
// when it was never drawn, else the eight surfaces drawn from it.
void PPU_DrawTileCache(const TileCacheSource& source);
