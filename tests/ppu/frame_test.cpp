// Whole frames, drawn as the frame loop draws a shown frame (background,
// sprites, frame copy), compared with the picture that the name table, the
// pattern tables, the palette and sprite memory call for. The expected
// picture is decoded here from video memory, pixel by pixel, without the
// tile cache or the renderers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/frameloop.h"
#include "picture_fixture.h"

namespace {

using namespace picture_test;

constexpr int kW = 256, kH = 240;

// Colours of the four values of a pattern table: table 1 has the
// background group, table 0 the sprite group.
void TableColours(int table, uint32_t colours[4]) {
    const int palette = table ? 0x3F00 : 0x3F10;
    for (int v = 0; v < 4; ++v)
        colours[v] = PPU_Colour(PPU_Memory[palette + v]);
}

// Value 0-3 of pixel (x, y) of tile t in a pattern table, bit 7 leftmost.
int TilePixel(int table, int t, int x, int y) {
    const int address = 0x1000 * table + 16 * t + y;
    const int lo = (PPU_Memory[address] >> (7 - x)) & 1;
    const int hi = (PPU_Memory[address + 8] >> (7 - x)) & 1;
    return 2 * hi + lo;
}

// The picture video memory asks for, 256 x 240, row by row.
std::vector<uint32_t> ExpectedPicture(bool masked) {
    std::vector<uint32_t> picture(kW * kH, kBlack);
    if (PPU_Ctrl2 & kCtrl2ShowBackground) {
        const int base = 0x2000 + 0x400 * (PPU_Ctrl1 & kCtrl1NameTable);
        const int table = (PPU_Ctrl1 & kCtrl1BackgroundTable) ? 1 : 0;
        uint32_t colours[4];
        TableColours(table, colours);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int t = PPU_Memory[base + 32 * (y / 8) + x / 8];
                picture[y * kW + x] = colours[TilePixel(table, t, x % 8, y % 8)];
            }
    }
    if (PPU_Ctrl2 & kCtrl2ShowSprites) {
        const int table = (PPU_Ctrl1 & kCtrl1SpriteTable) ? 1 : 0;
        uint32_t colours[4];
        TableColours(table, colours);
        for (int i = 0; i < 64; ++i) {
            const int sy = SPR_RAM[4 * i], t = SPR_RAM[4 * i + 1];
            const int a = SPR_RAM[4 * i + 2], sx = SPR_RAM[4 * i + 3];
            if (sy >= 240 || (a & 0x20)) continue;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int px = sx + x, py = sy + y;
                    if (px >= kW || py >= kH) continue;
                    const uint32_t c = colours[TilePixel(table, t, (a & 0x40) ? 7 - x : x, y)];
                    if (masked && c == colours[0]) continue; // transparent
                    picture[py * kW + px] = c;
                }
        }
    }
    return picture;
}

std::string FirstDifference(const Surface& screen, const std::vector<uint32_t>& expected,
                            int scale) {
    for (int y = 0; y < kH * scale; ++y)
        for (int x = 0; x < kW * scale; ++x) {
            const uint32_t want = expected[(y / scale) * kW + x / scale];
            if (screen.Pixel(x, y) != want)
                return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(screen.Pixel(x, y)) + ", expected " +
                       std::to_string(want);
        }
    return {};
}

void PlaceSprite(int i, int x, int y, int tile, int attr = 0) {
    SPR_RAM[4 * i] = static_cast<int16_t>(y);
    SPR_RAM[4 * i + 1] = static_cast<int16_t>(tile);
    SPR_RAM[4 * i + 2] = static_cast<int16_t>(attr);
    SPR_RAM[4 * i + 3] = static_cast<int16_t>(x);
}

void SetCell(int col, int row, int tile) {
    PPU_Memory[0x2000 + 32 * row + col] = static_cast<int16_t>(tile);
}

// Tiles, the same in both tables: 1 all value 1, 2 all value 2, 3 stripes
// of all four values, 4 a sprite with a transparent rim and a hole.
void WriteTiles() {
    for (int table : {0x0000, 0x1000}) {
        for (int y = 0; y < 8; ++y) {
            PPU_Memory[table + 16 * 1 + y] = 0xFF;
            PPU_Memory[table + 16 * 2 + 8 + y] = 0xFF;
            PPU_Memory[table + 16 * 3 + y] = static_cast<int16_t>(0x33 << (y % 2));
            PPU_Memory[table + 16 * 3 + 8 + y] = static_cast<int16_t>(0x0F << (y % 4));
        }
        const int16_t lo[8] = {0, 0x7E, 0x42, 0x5A, 0x5A, 0x42, 0x7E, 0};
        const int16_t hi[8] = {0, 0x60, 0x60, 0x18, 0x18, 0x06, 0x06, 0};
        for (int y = 0; y < 8; ++y) {
            PPU_Memory[table + 16 * 4 + y] = lo[y];
            PPU_Memory[table + 16 * 4 + 8 + y] = hi[y];
        }
    }
}

struct Step {
    std::function<void()> change; // what the program does before this frame
    const char* what;
};

struct Scenario {
    const char* name;
    std::vector<Step> frames;
    bool maskedOnly = false;
};

class FrameTest : public PictureTest {
  protected:
    // Background from table 1 in the background colours, sprites from table
    // 0 in the sprite colours, the stripes everywhere.
    void Start(int16_t spriteColour0) {
        WriteTiles();
        const int16_t background[4] = {0x21, 0x16, 0x2A, 0x30};
        const int16_t sprite[4] = {spriteColour0, 0x12, 0x27, 0x38};
        for (int v = 0; v < 4; ++v) {
            PPU_Memory[0x3F00 + v] = background[v];
            PPU_Memory[0x3F10 + v] = sprite[v];
        }
        for (int k = 0; k < 960; ++k)
            PPU_Memory[0x2000 + k] = 3;
        PPU_Ctrl1 = 0x10;
        PPU_Ctrl2 = 0x18;
        PPU_BuildTileCache();
    }

    static void ShowFrame() {
        Render_Background();
        Render_Sprites();
        Emu_FrameCopy();
    }

    void Run(const Scenario& s) {
        for (int16_t c0 : {int16_t{0x30}, int16_t{0x0F}}) {
            for (bool masked : {true, false}) {
                if (s.maskedOnly && !masked) continue;
                SetUp();
                Start(c0);
                UseMask = Bool16(masked);
                for (size_t f = 0; f < s.frames.size(); ++f) {
                    s.frames[f].change();
                    ShowFrame();
                    const std::vector<uint32_t> expected = ExpectedPicture(masked);
                    const std::string where = std::string(s.name) + ", frame " + std::to_string(f) +
                                              " (" + s.frames[f].what + "), colour 0 $" +
                                              (c0 == 0x30 ? "30" : "0F") +
                                              (masked ? ", masked" : ", plain");
                    EXPECT_EQ(FirstDifference(Pant[0], expected, 1), "") << "Pant(0), " << where;
                    EXPECT_EQ(FirstDifference(Pant[1], expected, 2), "") << "Pant(1), " << where;
                }
            }
        }
    }
};

std::vector<Step> Repeat(int n, const char* what) {
    return std::vector<Step>(n, Step{[] {}, what});
}

std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FrameTest, TileChangedUnderAStationarySprite) {
    Run({"tile changed under a stationary sprite",
         Then(Then({{[] {
                         SetCell(12, 6, 1);
                         SetCell(13, 7, 1);
                         PlaceSprite(5, 99, 50, 4);
                     },
                     "red tiles under the sprite"}},
                   Repeat(9, "unchanged")),
              Then({{[] {
                         SetCell(12, 6, 2);
                         SetCell(13, 7, 2);
                     },
                     "tiles turned green"}},
                   Repeat(10, "unchanged"))),
         true});
}

TEST_F(FrameTest, SpriteMovedAway) {
    Run({"sprite moved away",
         {{[] {
               SetCell(12, 6, 1);
               PlaceSprite(5, 99, 50, 4);
               PlaceSprite(6, 30, 30, 4, 0x40);
           },
           "sprites over the tiles"},
          {[] {
               SetCell(12, 6, 2);
               PlaceSprite(5, 160, 120, 4);
           },
           "one moved while its old tile changed"},
          {[] {
               PPU_Memory[0x3F01] = 0x19;
               PPU_Memory[0x3F03] = 0x0F;
               PPU_BuildTileCache();
               PlaceSprite(6, 40, 30, 4, 0x40);
           },
           "the other moved while the palette turned"},
          {[] { PlaceSprite(5, 0, 240, 4); }, "one moved off the picture"},
          {[] {}, "unchanged"}}});
}

TEST_F(FrameTest, BackgroundHiddenWithSpritesShown) {
    Run({"background hidden with sprites shown",
         {{[] {
               PlaceSprite(0, 64, 64, 4);
               PlaceSprite(1, 130, 90, 4);
           },
           "background and sprites"},
          {[] {
               PPU_Ctrl2 = 0x10;
               PlaceSprite(0, 72, 64, 4);
           },
           "background hidden, one sprite moved"},
          {[] {}, "unchanged"},
          {[] { PPU_Ctrl2 = 0x18; }, "background shown again"}}});
}

// Colour 0 of the sprites is black here too, against a backdrop that is not.
TEST_F(FrameTest, MaskedSpritesOverTheBackdropAndAtTheEdges) {
    Run({"masked sprites",
         {{[] {
               PlaceSprite(0, 40, 100, 4);
               PlaceSprite(1, 100, 233, 4);
               PlaceSprite(2, 8, 239, 4, 0x40);
               PlaceSprite(3, 250, 236, 4);
               PlaceSprite(4, 44, 102, 4, 0x40); // over sprite 0
           },
           "sprites over stripes and at the bottom"},
          {[] {}, "unchanged"},
          {[] {
               PlaceSprite(1, 101, 234, 4);
               PlaceSprite(3, 251, 237, 4);
           },
           "edge sprites moved by one"}},
         true});
}

TEST_F(FrameTest, FirstFrameAfterReset) {
    Run({"first frame after Reset",
         {{[] {
               SetCell(3, 3, 1);
               PlaceSprite(0, 24, 24, 4);
               PlaceSprite(9, 200, 150, 4);
           },
           "sprites shown"},
          {[] {
               // What the Reset command does to the picture, and the frame
               // loop's entry after it.
               Emu_ClearScreens();
               Emu_SetupDisplay();
           },
           "after Reset"},
          {[] { PlaceSprite(0, 40, 24, 4); }, "the program places a sprite"}}});
}

// Reset clears the screens and sprite memory; the pieces saved under the
// sprites of the picture it cleared go with them.
TEST_F(FrameTest, ClearScreensForgetsThePiecesSavedUnderTheSprites) {
    Start(0x30);
    PlaceSprite(0, 24, 24, 4);
    PlaceSprite(63, 200, 150, 4);
    ShowFrame();
    ASSERT_TRUE(SpritesDrawn);

    Emu_ClearScreens();

    EXPECT_FALSE(SpritesDrawn);
    for (int i = 0; i < 64; ++i)
        EXPECT_GE(SpriteSaveX[i], 999) << "sprite " << i;
}

// With the start-up text of "doubleb" other than "1", the first frame after
// the set-up draws only the tiles whose number changed; the rest of the
// cleared screen stays black, also where sprites were before the set-up.
TEST_F(FrameTest, FirstFrameAfterASetUpThatKeepsTheChangeCache) {
    Start(0x30);
    DoubleBSetting = "0";
    PlaceSprite(0, 60, 60, 4);
    PlaceSprite(1, 100, 20, 4);
    ShowFrame();

    Emu_SetupDisplay();
    PPU_Ctrl2 = 0x08; // sprites hidden: only what was saved could show
    SetCell(20, 20, 1);
    ShowFrame();

    std::vector<uint32_t> expected = ExpectedPicture(false);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x / 8 != 20 || y / 8 != 20) expected[y * kW + x] = kBlack;
    EXPECT_EQ(FirstDifference(Pant[0], expected, 1), "");
}

// Where the background pass leaves a cell alone (RedrawAll false and the
// same tile number), the restore still takes the old sprite away; where it
// redraws one, the new tile stays.
TEST_F(FrameTest, RestoreOnlyWhereTheBackgroundWasNotRedrawn) {
    Run({"background partly redrawn",
         {{[] {
               SetCell(12, 6, 1);
               PlaceSprite(5, 92, 44, 4); // over cells 11-12, 5-6
           },
           "sprite over four cells"},
          {[] {
               SetCell(12, 6, 2);
               RedrawAll = kFalse;
               PlaceSprite(5, 160, 120, 4);
           },
           "moved away, one cell of the four redrawn"},
          {[] {}, "unchanged"}}});
}

} // namespace
