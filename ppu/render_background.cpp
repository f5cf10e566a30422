#include <cstring>

#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/render_changes.h"
#include "ppu/screen.h"
#include "ppu/tilecache.h"

uint8_t NameCache[960] = {};
uint8_t CellRedrawn[960] = {};

void Render_ScreenCleared() {
    std::memset(CellRedrawn, 1, sizeof CellRedrawn);
}

void Render_Background() {
    render_changes::BeginPass();
    if ((PPU_Ctrl2 & kCtrl2ShowBackground) == 0) {
        // Background hidden: both screens go black and the next shown
        // background is drawn whole. NameCache keeps what was drawn last.
        Pant[0].Clear();
        Pant[1].Clear();
        Render_ScreenCleared();
        RedrawAll = kTrue;
        render_changes::BeginPass(); // the clears make everything unknown
        render_changes::EndPass();
        return;
    }

    // One of four separate name tables, never mirrored; the 64 attribute
    // bytes after each are not read.
    const int base = 0x2000 + 0x400 * (PPU_Ctrl1 & kCtrl1NameTable);
    // Table 0 carries the sprite colours, table 1 the background colours.
    const int sourceIndex = (PPU_Ctrl1 & kCtrl1BackgroundTable) ? 1 : 0;
    const Surface& source = Pat[sourceIndex];
    Surface& screen = Pant[0];

    const int16_t* names = PPU_Memory + base;
    // A cell that already shows its tile is drawn all the same, but its
    // pixels need not be written again: callers test CellNeedsBlit first.
    auto draw = [&](int k, int t) {
        screen.Blit(8 * (k % 32), 8 * (k / 32), 8, 8, source, 8 * (t & 15), (t & 240) / 2,
                    RasterOp::SRCCOPY);
        render_changes::CellBlitted(k, sourceIndex, t);
    };

    if (RedrawAll) {
        // Every cell drawn, so every block of the picture marked: the same
        // as the cell-by-cell loop below, in bulk.
        for (int k = 0; k < 960; ++k)
            NameCache[k] = static_cast<uint8_t>(names[k] & 0xFF);
        std::memset(CellRedrawn, 1, sizeof CellRedrawn);
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 16; ++c)
                DirtyCell(c, r) = kTrue;
        for (int k = 0; k < 960; ++k)
            if (render_changes::CellNeedsBlit(k, sourceIndex, NameCache[k])) draw(k, NameCache[k]);
    } else {
        for (int k = 0; k < 960; ++k) {
            const uint8_t t = static_cast<uint8_t>(names[k] & 0xFF);
            if (NameCache[k] == t) continue;
            NameCache[k] = t;
            CellRedrawn[k] = 1;
            DirtyCell((k % 32) / 2, (k / 32) / 2) = kTrue;
            if (render_changes::CellNeedsBlit(k, sourceIndex, t)) draw(k, t);
        }
    }
    // Only a caller that clears this before the next pass gets the change
    // cache's saving; otherwise every pass redraws everything.
    RedrawAll = kTrue;
    render_changes::EndPass();
}
