#include <algorithm>
#include <cstring>

#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/render_changes.h"
#include "ppu/screen.h"
#include "ppu/tilecache.h"

int16_t SpritesDrawn = kFalse;
int16_t SpriteSaveX[64] = {};
int16_t SpriteSaveY[64] = {};

namespace {

constexpr int16_t kNothingSaved = 999;

// Marks the 2 x 2 blocks an 8 x 8 box at (x, y) can touch. Byte positions
// reach column 16 and row 15 at most; anything else is ignored rather than
// written outside the grid.
void MarkBox(int x, int y) {
    const int c = x / 16, r = y / 16;
    for (int dr = 0; dr < 2; ++dr) {
        for (int dc = 0; dc < 2; ++dc) {
            const int cc = c + dc, rr = r + dr;
            if (cc >= 0 && cc < kDirtyDim && rr >= 0 && rr < kDirtyDim) DirtyCell(cc, rr) = kTrue;
        }
    }
}

// Save slot i of the Sprite surface: eight slots per row in its top-left 64 x 64.
int SlotX(int i) {
    return 8 * (i % 8);
}
int SlotY(int i) {
    return 8 * (i / 8);
}

// Puts save slot i back at (x, y), cell by cell, leaving out the cells the
// background pass redrew. The picture is exactly 32 x 30 cells, so a cell
// outside the grid has no pixels to put back.
void RestorePiece(Surface& screen, int i, int x, int y) {
    const int c0 = x >> 3, c1 = (x + 7) >> 3; // floor, also for negative positions
    const int r0 = y >> 3, r1 = (y + 7) >> 3;
    int stale = 0, cells = 0;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (c < 0 || c >= 32 || r < 0 || r >= 30) continue;
            ++cells;
            if (!CellRedrawn[32 * r + c]) ++stale;
        }
    }
    if (stale == 0) return;
    if (stale == cells) {
        screen.Blit(x, y, 8, 8, Sprite, SlotX(i), SlotY(i), RasterOp::SRCCOPY);
        render_changes::BoxWritten(x, y, 8, 8);
        return;
    }
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (c < 0 || c >= 32 || r < 0 || r >= 30 || CellRedrawn[32 * r + c]) continue;
            const int left = std::max(x, 8 * c), right = std::min(x + 8, 8 * c + 8);
            const int top = std::max(y, 8 * r), bottom = std::min(y + 8, 8 * r + 8);
            screen.Blit(left, top, right - left, bottom - top, Sprite, SlotX(i) + left - x,
                        SlotY(i) + top - y, RasterOp::SRCCOPY);
            render_changes::BoxWritten(left, top, right - left, bottom - top);
        }
    }
}

} // namespace

void Render_Sprites() {
    const int b = (PPU_Ctrl1 & kCtrl1SpriteTable) ? 1 : 0; // sprite pattern table
    Surface& screen = Pant[0];
    render_changes::BeginPass();

    // Restore pass: put back the screen under last call's sprites, except
    // where the background was drawn (or the screen cleared) since: there the
    // saved piece is older than the screen and would bring back a stale
    // picture. Its blocks are marked all the same.
    if (SpritesDrawn) {
        for (int i = 0; i < 64; ++i) {
            if (SpriteSaveX[i] >= kNothingSaved) continue;
            const int x = SpriteSaveX[i], y = SpriteSaveY[i];
            MarkBox(x, y);
            RestorePiece(screen, i, x, y);
            SpriteSaveX[i] = kNothingSaved;
        }
    } else {
        for (int i = 0; i < 64; ++i)
            SpriteSaveX[i] = kNothingSaved;
    }
    std::memset(CellRedrawn, 0, sizeof CellRedrawn);

    if ((PPU_Ctrl2 & kCtrl2ShowSprites) == 0) {
        SpritesDrawn = kFalse;
        render_changes::EndPass();
        return;
    }
    SpritesDrawn = kTrue;

    // Save pass, all before any drawing, so every piece is background only.
    // A sprite at (0, 0) is not saved (it is drawn below all the same), so
    // its box keeps the sprite until the background is redrawn there.
    for (int i = 0; i < 64; ++i) {
        const int y = SPR_RAM[4 * i] & 0xFF;
        const int a = SPR_RAM[4 * i + 2] & 0xFF;
        const int x = SPR_RAM[4 * i + 3] & 0xFF;
        if ((a & 0x20) == 0 && !(x == 0 && y == 0) && y < 240) {
            SpriteSaveX[i] = static_cast<int16_t>(x);
            SpriteSaveY[i] = static_cast<int16_t>(y);
            Sprite.Blit(SlotX(i), SlotY(i), 8, 8, screen, x, y, RasterOp::SRCCOPY);
        }
    }

    // Draw pass in ascending order: sprite 63 ends up on top. Sprites behind
    // the background (attribute bit 5) are not drawn at all.
    for (int i = 0; i < 64; ++i) {
        const int y = SPR_RAM[4 * i] & 0xFF;
        const int t = SPR_RAM[4 * i + 1] & 0xFF;
        const int a = SPR_RAM[4 * i + 2] & 0xFF;
        const int x = SPR_RAM[4 * i + 3] & 0xFF;
        if (y >= 240 || (a & 0x20) != 0) continue;
        MarkBox(x, y);
        // Every box saved above is drawn over here, so this covers the saves.
        render_changes::BoxWritten(x, y, 8, 8);
        const int h = (a & 0x40) ? 2 : 0; // mirrored copies sit two surfaces on
        const int sx = 8 * (t & 15), sy = (t & 240) / 2;
        if (UseMask) {
            // Transparent pixels (black in the mask) leave the screen as it
            // is, whatever colour 0 is; the others take the sprite's colour.
            screen.MaskedBlit(x, y, 8, 8, Pat[b + h], Pat[4 + b + h], sx, sy);
        } else {
            screen.Blit(x, y, 8, 8, Pat[b + h], sx, sy, RasterOp::SRCCOPY);
        }
    }
    render_changes::EndPass();
}
