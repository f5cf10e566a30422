#include "ppu/tilecache.h"

#include "platform/system.h"
#include "ppu/io.h"

// Constructed with their size here, before main(); nothing touches them
// during static initialisation, so no other file's initialisers depend on
// them. Grey is what a cleared cache surface shows.
#define QUILLARO_PAT Surface(128, 128, kPatGrey)
Surface Pat[16] = {QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT,
                   QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT,
                   QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT,
                   QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT, QUILLARO_PAT};
#undef QUILLARO_PAT

TileCacheSource PPU_TileCacheSource;

void PPU_ClearTileCache() {
    for (Surface& s : Pat)
        s.Clear();
    PPU_TileCacheSource.Drawn = false;
}

namespace {

constexpr uint32_t kBlack = RGB(0, 0, 0);
constexpr uint32_t kWhite = RGB(255, 255, 255);
constexpr int kSide = 128; // pixels per cache surface side: 16 tiles of 8

// Draws one pattern table into a colour surface and its mask, every pixel
// stored directly: the same pixels as one set-pixel call each, in the same
// order of tiles, rows and columns.
void DrawPass(int pass, const TileCacheSource& source) {
    const int table = (pass & 1) ? 0x1000 : 0x0000;
    const int palette = (pass & 1) ? 0 : 4; // in source.Palette
    const bool mirrored = pass >= 2;

    uint32_t colour[4], mask[4];
    for (int v = 0; v < 4; ++v)
        colour[v] = PPU_Colour(source.Palette[palette + v]);
    // Compared by colour: a value whose colour equals colour 0 is
    // transparent too, e.g. two entries that both give black.
    for (int v = 0; v < 4; ++v)
        mask[v] = colour[v] == colour[0] ? kBlack : kWhite;

    Surface& colours = Pat[pass];
    Surface& masks = Pat[pass + 4];
    // The stores below assume the cache's size; a surface re-created at
    // another size is left alone rather than written past its end.
    for (const Surface* s : {&colours, &masks})
        if (s->Width() != kSide || s->Height() != kSide) return;
    uint32_t* cpix = colours.Pixels();
    uint32_t* mpix = masks.Pixels();

    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const int address = table + 16 * (16 * r + c);
            for (int y = 0; y < 8; ++y) {
                const unsigned lo = source.Patterns[address + y];
                const unsigned hi = source.Patterns[address + y + 8];
                const int offset = (8 * r + y) * kSide + 8 * c;
                uint32_t* crow = cpix + offset;
                uint32_t* mrow = mpix + offset;
                for (int x = 0; x < 8; ++x) {
                    // Bit 7 is the leftmost pixel of a normal tile.
                    const int k = mirrored ? x : 7 - x;
                    const unsigned v = (((hi >> k) & 1) << 1) | ((lo >> k) & 1);
                    crow[x] = colour[v];
                    mrow[x] = mask[v];
                }
            }
        }
    }
    colours.Touch();
    masks.Touch();
}

} // namespace

void PPU_BuildTileCache() {
    // Pending window events run first, before any pixel is drawn.
    PumpEvents();
    // Entries hold byte values, so the low eight bits are the whole value;
    // colour indexes outside 0-63 stay outside in a byte (all black).
    TileCacheSource& source = PPU_TileCacheSource;
    for (int a = 0; a < 0x2000; ++a)
        source.Patterns[a] = static_cast<uint8_t>(PPU_Memory[a] & 0xFF);
    for (int v = 0; v < 4; ++v) {
        source.Palette[v] = static_cast<uint8_t>(PPU_Memory[0x3F00 + v] & 0xFF);
        source.Palette[4 + v] = static_cast<uint8_t>(PPU_Memory[0x3F10 + v] & 0xFF);
    }
    source.Drawn = true;
    for (int pass = 0; pass < 4; ++pass)
        DrawPass(pass, source);
}

void PPU_DrawTileCache(const TileCacheSource& source) {
    if (&source != &PPU_TileCacheSource) PPU_TileCacheSource = source;
    if (!PPU_TileCacheSource.Drawn) {
        PPU_ClearTileCache();
        return;
    }
    for (Surface& s : Pat)
        s.Clear();
    for (int pass = 0; pass < 4; ++pass)
        DrawPass(pass, PPU_TileCacheSource);
}
