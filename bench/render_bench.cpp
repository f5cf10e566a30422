// Speed of the picture path: the tile-cache rebuild that a palette write
// triggers, and one shown frame's drawing and 2x copy.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/render_changes.h"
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
// The filled machine with its tile cache, drawn as the desktop program draws.
void SetUpShownFrames(int16_t mask) {
    FillMachine();
    PPU_BuildTileCache();
    UseMask = mask;
    DoubleBuffer = kTrue;
    Mode2X = kTrue;
    DirtyRects = kTrue;
}

// One shown frame: the background pass, the sprites and the frame copy.
void DrawShownFrame() {
    RedrawAll = kTrue;
    Render_Background();
    Render_Sprites();
    Emu_FrameCopy();
    benchmark::DoNotOptimize(Pant[1].Pixels());
}

void BM_ShownFrame(benchmark::State& state) {
    SetUpShownFrames(kTrue);
    SpritesDrawn = kFalse;
    Render_Sprites(); // a previous frame's sprites, so each frame restores 64
    for (auto _ : state)
        DrawShownFrame();
}
BENCHMARK(BM_ShownFrame)->Unit(benchmark::kMicrosecond);

// The same with every pixel written, as when nothing is left out.
void BM_ShownFrameDrawingEverything(benchmark::State& state) {
    Render_SkipUnchanged = false;
    BM_ShownFrame(state);
    Render_SkipUnchanged = true;
}
BENCHMARK(BM_ShownFrameDrawingEverything)->Unit(benchmark::kMicrosecond);

// A frame of a moving game: every sprite one pixel further, 32 tiles of the
// name table changed, plain sprites.
void BM_ShownFrameMoving(benchmark::State& state) {
    SetUpShownFrames(kFalse);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < 64; ++i)
            SPR_RAM[4 * i + 3] = static_cast<int16_t>((SPR_RAM[4 * i + 3] + 1) & 0xFF);
        for (int k = 0; k < 32; ++k)
            PPU_Memory[0x2000 + (frame * 97 + k * 29) % 960] = static_cast<int16_t>(frame & 0xFF);
        DrawShownFrame();
    }
}
BENCHMARK(BM_ShownFrameMoving)->Unit(benchmark::kMicrosecond);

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

// Every block of the picture marked and copied; `skip` says whether blocks
// whose pixels did not change may be left out.
void DirtyCopyOfEveryBlock(benchmark::State& state, bool skip) {
    Render_SkipUnchanged = skip;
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
    Render_SkipUnchanged = true;
}

// Every block enlarged, as when every block of the picture changed.
void BM_DirtyCopyAllBlocks(benchmark::State& state) {
    DirtyCopyOfEveryBlock(state, false);
}
BENCHMARK(BM_DirtyCopyAllBlocks)->Unit(benchmark::kMicrosecond);

// Every block marked, none of them changed.
void BM_DirtyCopyUnchangedBlocks(benchmark::State& state) {
    DirtyCopyOfEveryBlock(state, true);
}
BENCHMARK(BM_DirtyCopyUnchangedBlocks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
