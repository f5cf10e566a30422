// Leaving out identical pixels: a frame that changes nothing writes nothing
// to either screen, yet marks and clears the same blocks; and drawing that
// the renderers were not told about makes them write everything again.

#include <gtest/gtest.h>

#include "picture_fixture.h"
#include "ppu/render_changes.h"

namespace {

using namespace picture_test;

class ChangesTest : public PictureTest {
  protected:
    void SetUp() override {
        PictureTest::SetUp();
        Render_SkipUnchanged = true;
        // A cache with a different picture in every tile, and a name table
        // that uses many of them.
        for (int a = 0; a < 0x2000; ++a)
            PPU_Memory[a] = static_cast<int16_t>((a * 37 + a / 16) & 0xFF);
        const int16_t palette[4] = {0x0F, 0x16, 0x2A, 0x30};
        for (int v = 0; v < 4; ++v)
            PPU_Memory[0x3F00 + v] = PPU_Memory[0x3F10 + v] = palette[v];
        for (int k = 0; k < 960; ++k)
            PPU_Memory[0x2000 + k] = static_cast<int16_t>((k * 7) & 0xFF);
        PPU_Ctrl1 = 0x10;
        PPU_BuildTileCache();
        SPR_RAM[0] = 50, SPR_RAM[1] = 3, SPR_RAM[2] = 0, SPR_RAM[3] = 70;
    }
    void TearDown() override { Render_SkipUnchanged = true; }

    static void ShowFrame() {
        Render_Background();
        Render_Sprites();
        Emu_FrameCopy();
    }
    // Pant[1] as it must be: every pixel of Pant[0] doubled.
    static std::string NotDoubled() {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 512; ++x)
                if (Pant[1].Pixel(x, y) != Pant[0].Pixel(x / 2, y / 2))
                    return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return {};
    }
};

TEST_F(ChangesTest, AFrameThatChangesNothingWritesNoPixel) {
    ShowFrame();
    const uint64_t shown = Pant[0].Generation(), hidden = Pant[1].Generation();
    const uint64_t picture = Hash(Pant[0]);

    // Sprites hidden, so nothing is drawn over the background any more.
    PPU_Ctrl2 = 0x08;
    ShowFrame();
    const uint64_t withoutSprite = Hash(Pant[0]);
    EXPECT_NE(withoutSprite, picture);
    EXPECT_EQ(NotDoubled(), "");
    const uint64_t shown2 = Pant[0].Generation(), hidden2 = Pant[1].Generation();
    EXPECT_GT(shown2, shown);
    EXPECT_GT(hidden2, hidden);

    Render_Background();
    Render_Sprites();
    // Every cell was drawn and every block marked, as always ...
    EXPECT_EQ(CountDirty(), 16 * 15);
    Emu_FrameCopy();
    // ... and the marks were cleared, but no pixel was written again.
    EXPECT_EQ(CountDirty(), 0);
    EXPECT_EQ(Pant[0].Generation(), shown2);
    EXPECT_EQ(Pant[1].Generation(), hidden2);
    EXPECT_EQ(Hash(Pant[0]), withoutSprite);
}

// After drawing that the renderers were not told about, the next frame is
// the one that drawing every pixel gives.
TEST_F(ChangesTest, DrawingBehindTheRenderersBackIsDrawnOverAgain) {
    struct Case {
        const char* name;
        void (*draw)();
    } cases[] = {
        {"Pant(0) filled", [] { Fill(Pant[0], kWhite); }},
        {"one pixel of Pant(0) set", [] { Pant[0].SetPixel(100, 100, kWhite); }},
        {"Pant(1) filled", [] { Fill(Pant[1], kWhite); }},
        // The plain copy puts the picture unenlarged into Pant(1).
        {"a plain frame copy",
         [] {
             Mode2X = kFalse;
             Emu_FrameCopy();
             Mode2X = kTrue;
         }},
        {"the cache redrawn in other colours",
         [] {
             PPU_Memory[0x3F01] = 0x21;
             PPU_Memory[0x3F11] = 0x21;
             PPU_BuildTileCache();
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        ShowFrame();
        ShowFrame();
        c.draw();
        ShowFrame();
        const uint64_t shown = Hash(Pant[0]), hidden = Hash(Pant[1]);
        EXPECT_EQ(NotDoubled(), "") << c.name;

        Render_SkipUnchanged = false;
        ShowFrame();
        EXPECT_EQ(Hash(Pant[0]), shown) << c.name;
        EXPECT_EQ(Hash(Pant[1]), hidden) << c.name;
    }
}

} // namespace
