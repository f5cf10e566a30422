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

// At the start and end of each drawing pass on Pant[0].
void BeginPass();
void EndPass();

// Background pass: cell k (32 * row + col) is to show tile t of cache
// surface Pat[source]. False when those pixels are already there.
bool CellNeedsBlit(int k, int source, int t);
void CellBlitted(int k, int source, int t);

// Sprite pass: the w x h box at (x, y) of Pant[0] was written (or, for a
// save, read: the cells under it are drawn again by the next background pass
// all the same).
void BoxWritten(int x, int y, int w, int h);
void BoxRead(int x, int y, int w, int h);

// The frame copy's dirty-block mode, around its loop over marked blocks.
void BeginCopy();
// False when the 32 x 32 block at (32c, 32r) of Pant[1] already holds block
// (c, r) of Pant[0] enlarged; true means enlarge it (and it is then recorded
// as enlarged).
bool BlockNeedsCopy(int c, int r);
void EndCopy();

} // namespace render_changes
