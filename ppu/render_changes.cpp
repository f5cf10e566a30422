#include "ppu/render_changes.h"

#include <cstring>

#include "ppu/screen.h"
#include "ppu/tilecache.h"

bool Render_SkipUnchanged = true;

namespace render_changes {

uint16_t cells[kCols * kRows] = {};
uint8_t blockChanged[kBlockRows][kBlockCols]; // set whole by the first pass

namespace {

constexpr uint64_t kNever = ~uint64_t{0};

// Generations after the last drawing this record was told about.
uint64_t screenGeneration = kNever;
uint64_t hiddenGeneration = kNever;
uint64_t cacheGeneration[2] = {kNever, kNever};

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
    // Also true at the first pass, as no generation reaches kNever.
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

void BoxWritten(int x, int y, int w, int h) {
    ForEachCell(x, y, w, h, [](int c, int r) {
        cells[r * kCols + c] = 0;
        blockChanged[r / 2][c / 2] = 1;
    });
}

void BeginCopy() {
    BeginPass();
    // Pant[1] drawn on by anything but this copy: no block of it is known.
    if (Pant[1].Generation() != hiddenGeneration) std::memset(blockChanged, 1, sizeof blockChanged);
}

void EndCopy() {
    hiddenGeneration = Pant[1].Generation();
    EndPass();
}

} // namespace render_changes
