// What the drawing passes know about the pixels already on the screens, so
// that they can leave out writing pixels identical to those already there:
// the background blit of a cell that holds the same tile from the same,
// unchanged cache surface, and the 2x copy of a block of Pant[0] whose
// pixels did not change since it was last enlarged into Pant[1]. Which cells
// and blocks are drawn, marked and copied stays as before; only identical
// pixels are not written again.
//
// The record trusts only the drawing it is told about. Any other drawing on
// a screen (a clear, a command, a test storing pixels) shows in the
// surface's generation count, and then everything counts as unknown.
#pragma once

#include <cstdint>

// On by default; the equivalence tests switch it off to draw every pixel
// and compare. Both ways keep the record, so it may change at any time.
extern bool Render_SkipUnchanged;

namespace render_changes {

inline constexpr int kCols = 32, kRows = 30;           // cells of the picture
inline constexpr int kBlockCols = 16, kBlockRows = 15; // its 16 x 16 blocks
inline constexpr uint16_t kKnown = 0x8000;

// What the background pass drew in each cell that nothing drew over since:
// kKnown | source << 8 | tile, or 0 when unknown.
extern uint16_t cells[kCols * kRows];
// Pixels of the block of Pant[0] written since it was last enlarged into
// Pant[1] (or Pant[1] there is unknown).
extern uint8_t blockChanged[kBlockRows][kBlockCols];

// At the start and end of each drawing pass on Pant[0].
void BeginPass();
void EndPass();

// Background pass: cell k (32 * row + col) is to show tile t of cache
// surface Pat[source]. False when those pixels are already there.
inline bool CellNeedsBlit(int k, int source, int t) {
    return !Render_SkipUnchanged || cells[k] != (kKnown | source << 8 | t);
}
inline void CellBlitted(int k, int source, int t) {
    cells[k] = static_cast<uint16_t>(kKnown | source << 8 | t);
    blockChanged[k / kCols / 2][k % kCols / 2] = 1;
}

// Sprite pass: the w x h box at (x, y) of Pant[0] was written; the cells
// under it are blitted again by the next background pass.
void BoxWritten(int x, int y, int w, int h);

// The frame copy's dirty-block mode, around its loop over marked blocks.
void BeginCopy();
// False when the 32 x 32 block at (32c, 32r) of Pant[1] already holds block
// (c, r) of Pant[0] enlarged; true means enlarge it (and it is then recorded
// as enlarged).
inline bool BlockNeedsCopy(int c, int r) {
    if (Render_SkipUnchanged && !blockChanged[r][c]) return false;
    blockChanged[r][c] = 0;
    return true;
}
void EndCopy();

} // namespace render_changes
