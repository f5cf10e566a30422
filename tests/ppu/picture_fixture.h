// Shared set-up for the picture tests: every piece of state the tile cache,
// the renderers and the display touch, put back to a known start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "platform/surface.h"
#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/tilecache.h"

namespace picture_test {

inline constexpr uint32_t kBlack = RGB(0, 0, 0);
inline constexpr uint32_t kWhite = RGB(255, 255, 255);

// A colour no cache, mask or palette entry produces: tags a pixel with the
// surface it came from and its place there.
inline uint32_t Tag(int surface, int x, int y) {
    return 0x800000u | (static_cast<uint32_t>(surface) << 16) | (static_cast<uint32_t>(y) << 8) |
           static_cast<uint32_t>(x);
}

inline void FillTagged(Surface& s, int surface) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            s.SetPixel(x, y, Tag(surface, x & 0xFF, y & 0xFF));
}

inline void Fill(Surface& s, uint32_t colour) {
    std::fill(s.Pixels(), s.Pixels() + static_cast<size_t>(s.Width()) * s.Height(), colour);
    s.Touch();
}

// FNV-1a over the pixels, for comparing whole surfaces.
inline uint64_t Hash(const Surface& s) {
    uint64_t h = 1469598103934665603ull;
    const uint32_t* p = s.Pixels();
    for (size_t i = 0; i < static_cast<size_t>(s.Width()) * s.Height(); ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

inline int CountDirty() {
    return static_cast<int>(std::count_if(std::begin(DirtyGrid), std::end(DirtyGrid),
                                          [](int16_t v) { return v != 0; }));
}

// First pixel of the w x h rectangle at (x, y) of a that differs from the one
// at (bx, by) of b, as text; empty when they are all equal.
inline std::string FirstDifference(const Surface& a, int x, int y, const Surface& b, int bx, int by,
                                   int w, int h) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (a.Pixel(x + i, y + j) != b.Pixel(bx + i, by + j))
                return "at (" + std::to_string(x + i) + ", " + std::to_string(y + j) +
                       "): " + std::to_string(a.Pixel(x + i, y + j)) + " vs " +
                       std::to_string(b.Pixel(bx + i, by + j));
    return {};
}

// The rectangle holds one colour everywhere; the first exception as text.
inline std::string NotAll(const Surface& a, int x, int y, int w, int h, uint32_t colour) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (a.Pixel(x + i, y + j) != colour)
                return "at (" + std::to_string(x + i) + ", " + std::to_string(y + j) +
                       "): " + std::to_string(a.Pixel(x + i, y + j));
    return {};
}

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::fill(std::begin(PPU_Memory), std::end(PPU_Memory), int16_t{0});
        std::fill(std::begin(SPR_RAM), std::end(SPR_RAM), int16_t{240});
        std::fill(std::begin(NameCache), std::end(NameCache), uint8_t{0});
        std::fill(std::begin(DirtyGrid), std::end(DirtyGrid), int16_t{0});
        std::fill(std::begin(SpriteSaveX), std::end(SpriteSaveX), int16_t{0});
        std::fill(std::begin(SpriteSaveY), std::end(SpriteSaveY), int16_t{0});
        SpritesDrawn = kFalse;
        PPU_Ctrl1 = 0;
        PPU_Ctrl2 = 0x18; // background and sprites shown
        RedrawAll = kTrue;
        DoubleBuffer = kTrue;
        Mode2X = kTrue;
        DirtyRects = kTrue;
        UseMask = kFalse;
        DoubleBSetting = "1";
        PPU_ClearTileCache();
        Pant[0].Clear();
        Pant[1].Clear();
        Sprite.Clear();
    }
};

} // namespace picture_test
