// Speed of the picture path: the tile-cache rebuild that a palette write
// triggers, and one shown frame's drawing and 2x copy.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "frontend/display.h"
#include "frontend/state.h"
#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/tilecache.h"

namespace {

// Pattern tables, palette, name table and 64 sprites with varied contents.
void FillMachine() {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int16_t>((seed >> 16) & 0xFF);
    };
    for (int a = 0; a < 0x2000; ++a)
        PPU_Memory[a] = next();
    for (int a = 0x2000; a < 0x2400; ++a)
        PPU_Memory[a] = next();
    const int16_t palette[8] = {0x0F, 0x16, 0x29, 0x30, 0x21, 0x12, 0x0F, 0x2D};
    for (int i = 0; i < 4; ++i) {
        PPU_Memory[0x3F00 + i] = palette[i];
        PPU_Memory[0x3F10 + i] = palette[4 + i];
    }
    for (int i = 0; i < 64; ++i) {
        SPR_RAM[4 * i] = static_cast<int16_t>(1 + (next() % 230));
        SPR_RAM[4 * i + 1] = next();
        SPR_RAM[4 * i + 2] = static_cast<int16_t>(next() & 0x40);
        SPR_RAM[4 * i + 3] = static_cast<int16_t>(1 + next() % 250);
    }
    PPU_Ctrl1 = 0x10;
    PPU_Ctrl2 = 0x18;
}

void BM_TileCacheRebuild(benchmark::State& state) {
    FillMachine();
    for (auto _ : state) {
        PPU_BuildTileCache();
        benchmark::DoNotOptimize(Pat[7].Pixels());
    }
}
BENCHMARK(BM_TileCacheRebuild)->Unit(benchmark::kMicrosecond);

// Every cell redrawn, 64 masked sprites (with their save and restore), and
// the dirty-block 2x copy of every block of the picture.
void BM_ShownFrame(benchmark::State& state) {
    FillMachine();
    PPU_BuildTileCache();
    UseMask = kTrue;
    DoubleBuffer = kTrue;
    Mode2X = kTrue;
    DirtyRects = kTrue;
    SpritesDrawn = kFalse;
    Render_Sprites(); // a previous frame's sprites, so each frame restores 64
    for (auto _ : state) {
        RedrawAll = kTrue;
        Render_Background();
        Render_Sprites();
        Emu_FrameCopy();
        benchmark::DoNotOptimize(Pant[1].Pixels());
    }
}
BENCHMARK(BM_ShownFrame)->Unit(benchmark::kMicrosecond);

void BM_BackgroundOnly(benchmark::State& state) {
    FillMachine();
    PPU_BuildTileCache();
    for (auto _ : state) {
        RedrawAll = kTrue;
        Render_Background();
        benchmark::DoNotOptimize(Pant[0].Pixels());
    }
}
BENCHMARK(BM_BackgroundOnly)->Unit(benchmark::kMicrosecond);

void BM_SpritesMasked(benchmark::State& state) {
    FillMachine();
    PPU_BuildTileCache();
    UseMask = kTrue;
    SpritesDrawn = kFalse;
    Render_Sprites();
    for (auto _ : state) {
        Render_Sprites(); // restore 64, save 64, draw 64 masked
        benchmark::DoNotOptimize(Pant[0].Pixels());
    }
}
BENCHMARK(BM_SpritesMasked)->Unit(benchmark::kMicrosecond);

void BM_DirtyCopyAllBlocks(benchmark::State& state) {
    DoubleBuffer = kTrue;
    Mode2X = kTrue;
    DirtyRects = kTrue;
    for (auto _ : state) {
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 16; ++c)
                DirtyCell(c, r) = kTrue;
        Emu_FrameCopy();
        benchmark::DoNotOptimize(Pant[1].Pixels());
    }
}
BENCHMARK(BM_DirtyCopyAllBlocks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
