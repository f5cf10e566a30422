#include "ppu/render_changes.h"

#include <cstring>

#include "frontend/display.h"
#include "ppu/tilecache.h"

bool Render_SkipUnchanged = true;

namespace render_changes {
namespace {

constexpr int kCols = 32, kRows = 30;           // cells of the picture
constexpr int kBlockCols = 16, kBlockRows = 15; // 16 x 16 blocks of it
constexpr uint16_t kKnown = 0x8000;
constexpr uint64_t kNever = ~uint64_t{0};

// What the background pass drew in each cell and nothing drew over since:
// kKnown | source << 8 | tile, or 0 when unknown.
uint16_t cells[kCols * kRows] = {};
// Pixels of the block of Pant[0] written since it was last enlarged into
// Pant[1] (or Pant[1] there is unknown).
uint8_t blockChanged[kBlockRows][kBlockCols];
// Generations after the last drawing this record was told about.
uint64_t screenGeneration = kNever;
uint64_t hiddenGeneration = kNever;
uint64_t cacheGeneration[2] = {kNever, kNever};
bool started = false;

void ForgetScreen() {
    std::memset(cells, 0, sizeof cells);
    std::memset(blockChanged, 1, sizeof blockChanged);
}

// Cells and blocks under a box, clipped to the picture; floor division, so
// that negative positions stay outside.
template <class F> void ForEachCell(int x, int y, int w, int h, F f) {
    if (w <= 0 || h <= 0) return;
    int c0 = x >> 3, c1 = (x + w - 1) >> 3, r0 = y >> 3, r1 = (y + h - 1) >> 3;
    if (c0 < 0) c0 = 0;
    if (r0 < 0) r0 = 0;
    if (c1 >= kCols) c1 = kCols - 1;
    if (r1 >= kRows) r1 = kRows - 1;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            f(c, r);
}

} // namespace

void BeginPass() {
    if (!started) {
        started = true;
        ForgetScreen();
    }
    if (Pant[0].Generation() != screenGeneration) ForgetScreen();
    for (int s = 0; s < 2; ++s) {
        if (Pat[s].Generation() == cacheGeneration[s]) continue;
        // Cells drawn from the old contents of that surface are unknown.
        const uint16_t source = static_cast<uint16_t>(s << 8);
        for (uint16_t& cell : cells)
            if ((cell & 0x7F00) == source) cell = 0;
        cacheGeneration[s] = Pat[s].Generation();
    }
}

void EndPass() {
    screenGeneration = Pant[0].Generation();
}

bool CellNeedsBlit(int k, int source, int t) {
    return !Render_SkipUnchanged || cells[k] != (kKnown | source << 8 | t);
}

void CellBlitted(int k, int source, int t) {
    cells[k] = static_cast<uint16_t>(kKnown | source << 8 | t);
    blockChanged[k / kCols / 2][k % kCols / 2] = 1;
}

void BoxWritten(int x, int y, int w, int h) {
    ForEachCell(x, y, w, h, [](int c, int r) {
        cells[r * kCols + c] = 0;
        blockChanged[r / 2][c / 2] = 1;
    });
}

void BoxRead(int x, int y, int w, int h) {
    ForEachCell(x, y, w, h, [](int c, int r) { cells[r * kCols + c] = 0; });
}

void BeginCopy() {
    BeginPass();
    // Pant[1] drawn on by anything but this copy: no block of it is known.
    if (Pant[1].Generation() != hiddenGeneration) std::memset(blockChanged, 1, sizeof blockChanged);
}

bool BlockNeedsCopy(int c, int r) {
    if (Render_SkipUnchanged && !blockChanged[r][c]) return false;
    blockChanged[r][c] = 0;
    return true;
}

void EndCopy() {
    hiddenGeneration = Pant[1].Generation();
    EndPass();
}

} // namespace render_changes
