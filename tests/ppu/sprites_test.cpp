/*
 * Checks Render_Sprites by filling SPR_RAM, calling it and comparing pixels of Pant[0] with the
 * surfaces they should have come from. Most tests run on a fixture that tags the cache and
 * background pixels with their surface and position, so a copy from the wrong place shows up as a
 * difference; the mask test builds the real cache instead. Tests over several frames call
 * Render_Sprites again with changed sprites, since each call first puts back what the previous one
 * covered. That link between frames lives in Sprite, SpriteSaveX, SpriteSaveY and SpritesDrawn,
 * while DirtyGrid collects the 16 x 16 pixel blocks touched.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "picture_fixture.h"

namespace {

using namespace picture_test;
using Blocks = std::set<std::pair<int, int>>;

// Pairs are (column, row), the argument order of DirtyCell. A set makes the comparison exact in
// both directions: a missing mark and a surplus one both fail.
Blocks MarkedBlocks() {
    Blocks b;
    for (int r = 0; r < kDirtyDim; ++r)
        for (int c = 0; c < kDirtyDim; ++c)
            if (DirtyCell(c, r)) b.insert({c, r});
    return b;
}

// Called between frames so that the marks checked next come from the later Render_Sprites call
// alone.
void ClearMarks() {
    std::fill(std::begin(DirtyGrid), std::end(DirtyGrid), int16_t{0});
}

// The four entries of a sprite are Y, tile, attributes and X, in that order. The index must be 0
// to 63 and is not checked. Y is the top row on the screen itself: the tests expect a sprite
// placed at 50 to start in row 50.
void PlaceSprite(int i, int x, int y, int tile, int attr = 0) {
    SPR_RAM[4 * i] = static_cast<int16_t>(y);
    SPR_RAM[4 * i + 1] = static_cast<int16_t>(tile);
    SPR_RAM[4 * i + 2] = static_cast<int16_t>(attr);
    SPR_RAM[4 * i + 3] = static_cast<int16_t>(x);
}

class SpritesTest : public PictureTest {
  protected:
    // The base set-up has to come first, because it clears Pant[0] and the tile cache and would
    // wipe the tags. Tests with a table of cases call this again for each case, which also resets
    // SpritesDrawn so that nothing from the previous case is put back.
    void SetUp() override {
        PictureTest::SetUp();
        for (int i = 0; i < 8; ++i)
            FillTagged(Pat[i], i);
        FillTagged(Pant[0], 9); // the background the sprites are drawn over
    }
    // Tile t's 8 x 8 source rectangle, and the save slot of sprite i.
    static int TileX(int t) { return 8 * (t % 16); }
    static int TileY(int t) { return 8 * (t / 16); }
    // Sprite holds the saved pieces eight to a row, so sprite 10 has its slot at (16, 8) and all
    // 64 fit in 64 x 64 pixels.
    static int SlotX(int i) { return 8 * (i % 8); }
    static int SlotY(int i) { return 8 * (i / 8); }
};

// The four cache surfaces by pattern table and mirroring, plain and masked.
TEST_F(SpritesTest, SourceSurfacesAndRasterOperations) {
    // The colour surface is 1 for the pattern table bit $08 of PPU_Ctrl1 plus 2 for the mirror bit
    // $40 of the attributes; its mask lies four further on. In the last case $F7 has bit $08 clear
    // and $C3 has $40 set, which gives 0 + 2 = 2 and mask 6.
    struct Case {
        uint8_t ctrl1;
        int attr;
        int colour, mask;
    } cases[] = {
        {0x00, 0x00, 0, 4},
        {0x08, 0x00, 1, 5},
        {0x00, 0x40, 2, 6},
        {0x08, 0x40, 3, 7},
        // Palette bits and bit 7 of the attributes change nothing.
        {0xF7, 0xC3, 2, 6},
    };
    for (bool masked : {false, true}) {
        for (const Case& c : cases) {
            SetUp();
            PPU_Ctrl1 = c.ctrl1;
            UseMask = Bool16(masked);
            PlaceSprite(7, 100, 50, 0x3A, c.attr);
            const Surface before = Pant[0];

            Render_Sprites();

            std::string diff;
            for (int y = 0; y < 8 && diff.empty(); ++y) {
                for (int x = 0; x < 8 && diff.empty(); ++x) {
                    const uint32_t col = Pat[c.colour].Pixel(TileX(0x3A) + x, TileY(0x3A) + y);
                    const uint32_t msk = Pat[c.mask].Pixel(TileX(0x3A) + x, TileY(0x3A) + y);
                    const uint32_t bg = before.Pixel(100 + x, 50 + y);
                    const uint32_t expected = masked ? ((bg | msk) & col) : col;
                    if (Pant[0].Pixel(100 + x, 50 + y) != expected)
                        diff = std::to_string(x) + "," + std::to_string(y);
                }
            }
            EXPECT_EQ(diff, "") << "ctrl1 " << int{c.ctrl1} << " attr " << c.attr << " masked "
                                << masked;
            // Only the sprite's box changed.
            Surface after = Pant[0];
            // Copying the old box back over the sprite must give the old picture again; a pixel
            // changed anywhere else would keep the hashes apart.
            after.Blit(100, 50, 8, 8, before, 100, 50, RasterOp::SRCCOPY);
            EXPECT_EQ(Hash(after), Hash(before));
        }
    }
}

// Masked drawing with the real cache: transparent pixels leave the screen
// untouched whatever colour 0 is; plain drawing paints them in colour 0.
using SpritesMaskTest = PictureTest;

TEST_F(SpritesMaskTest, TransparentPixelsShowTheScreenForAnyColourZero) {
    struct Case {
        const char* name;
        int16_t c0;
        uint32_t screen;
    } cases[] = {
        {"white colour 0", 0x30, 0x123456},
        {"colour 0 $16 over a lighter screen", 0x16, RGB(200, 200, 200)},
        {"screen equal to colour 0", 0x16, PPU_Colour(0x16)},
        {"black colour 0", 0x0F, 0x123456},
        {"black colour 0 over white", 0x0F, kWhite},
    };
    for (const Case& c : cases) {
        // This is the plain picture set-up, without tags. It zeroes PPU_Memory, which is why the
        // other rows of tile 1 have value 0.
        SetUp();
        // Tile 1: its top row is value 2, the rest value 0.
        PPU_Memory[16 + 8] = 0xFF;
        PPU_Memory[0x3F10] = c.c0;
        PPU_Memory[0x3F11] = 0x01;
        PPU_Memory[0x3F12] = 0x29;
        PPU_Memory[0x3F13] = 0x02;
        // The entries above are stored directly, not through the data port, so no palette write
        // triggers a rebuild and it has to be asked for.
        PPU_BuildTileCache();
        PlaceSprite(0, 16, 16, 1);

        for (bool masked : {true, false}) {
            UseMask = Bool16(masked);
            // The second pass also begins by putting back the piece saved in the first one. That
            // piece was taken from the same flat colour, so it does not disturb the new fill.
            Fill(Pant[0], c.screen);
            Render_Sprites();
            EXPECT_EQ(NotAll(Pant[0], 16, 16, 8, 1, PPU_Colour(0x29)), "") << c.name;
            EXPECT_EQ(NotAll(Pant[0], 16, 17, 8, 7, masked ? c.screen : PPU_Colour(c.c0)), "")
                << c.name << (masked ? " masked" : " plain");
            // Columns 15 and 24 are the direct neighbours of the sprite, which covers 16 to 23.
            EXPECT_EQ(Pant[0].Pixel(15, 17), c.screen);
            EXPECT_EQ(Pant[0].Pixel(24, 17), c.screen);
        }
    }
}

TEST_F(SpritesTest, SaveAndRestoreAcrossTwoFrames) {
    PlaceSprite(5, 20, 40, 0x12);
    const Surface background = Pant[0];

    Render_Sprites();

    EXPECT_TRUE(SpritesDrawn);
    EXPECT_EQ(SpriteSaveX[5], 20);
    EXPECT_EQ(SpriteSaveY[5], 40);
    EXPECT_EQ(FirstDifference(Sprite, SlotX(5), SlotY(5), background, 20, 40, 8, 8), "");
    EXPECT_EQ(FirstDifference(Pant[0], 20, 40, Pat[0], TileX(0x12), TileY(0x12), 8, 8), "");
    // Block 20 / 16 = 1 across and 40 / 16 = 2 down, plus the next column and row. The extra ones
    // are marked whether or not the sprite reaches them: this one ends at x = 27, inside column 1.
    EXPECT_EQ(MarkedBlocks(), (Blocks{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    // A saved X of 999 or more means that the slot holds nothing to put back.
    for (int i = 0; i < 64; ++i) {
        if (i != 5) {
            EXPECT_GE(SpriteSaveX[i], 999) << i;
        }
    }

    // Next frame, background not redrawn, sprite moved off the picture.
    ClearMarks();
    // Y = 240 is the first row below the picture, so this frame only restores. The blocks are
    // marked all the same, because the old place changed on the screen.
    PlaceSprite(5, 20, 240, 0x12);
    Render_Sprites();

    EXPECT_EQ(Hash(Pant[0]), Hash(background));
    EXPECT_EQ(MarkedBlocks(), (Blocks{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(SpriteSaveX[5], 999);

    // And the frame after puts nothing back.
    Fill(Pant[0], 0x010101);
    ClearMarks();
    Render_Sprites();
    EXPECT_EQ(NotAll(Pant[0], 0, 0, 256, 240, 0x010101), "");
    EXPECT_EQ(CountDirty(), 0);
}

TEST_F(SpritesTest, SavedPiecesHoldBackgroundOnlyWhenSpritesOverlap) {
    // Sprite 10 overlaps sprite 3 and is drawn later: it is on top, and the
    // piece saved for it is the background, not sprite 3.
    PlaceSprite(3, 60, 60, 0x01);
    PlaceSprite(10, 64, 60, 0x02);
    const Surface background = Pant[0];

    Render_Sprites();

    EXPECT_EQ(FirstDifference(Pant[0], 60, 60, Pat[0], TileX(1), TileY(1), 4, 8), "");
    EXPECT_EQ(FirstDifference(Pant[0], 64, 60, Pat[0], TileX(2), TileY(2), 8, 8), "");
    // This holds only if the piece for sprite 10 is taken before sprite 3 is drawn. Otherwise
    // columns 64 to 67 would be saved with sprite 3 in them and could return as a ghost in the
    // next frame.
    EXPECT_EQ(FirstDifference(Sprite, SlotX(10), SlotY(10), background, 64, 60, 8, 8), "");
    EXPECT_EQ(FirstDifference(Sprite, SlotX(3), SlotY(3), background, 60, 60, 8, 8), "");

    PlaceSprite(3, 0, 250, 0);
    PlaceSprite(10, 0, 250, 0);
    Render_Sprites();
    EXPECT_EQ(Hash(Pant[0]), Hash(background));
}

TEST_F(SpritesTest, SpritesNeitherSavedNorDrawn) {
    struct Case {
        const char* name;
        int x, y, attr;
    } cases[] = {
        {"Y = 240", 30, 240, 0},
        {"Y = 255", 30, 255, 0},
        {"behind the background", 30, 30, 0x20},
        {"behind and mirrored", 30, 30, 0x60},
    };
    for (const Case& c : cases) {
        SetUp();
        PlaceSprite(12, c.x, c.y, 4, c.attr);
        const uint64_t before = Hash(Pant[0]);
        Render_Sprites();
        EXPECT_EQ(Hash(Pant[0]), before) << c.name;
        EXPECT_EQ(CountDirty(), 0) << c.name;
        EXPECT_GE(SpriteSaveX[12], 999) << c.name;
    }
}

TEST_F(SpritesTest, SpriteAtOriginIsDrawnButNotSaved) {
    PlaceSprite(0, 0, 0, 0x07);
    Render_Sprites();
    EXPECT_EQ(FirstDifference(Pant[0], 0, 0, Pat[0], TileX(7), TileY(7), 8, 8), "");
    // Marking does not depend on saving: the blocks are marked although the slot stays at 999.
    EXPECT_EQ(MarkedBlocks(), (Blocks{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(SpriteSaveX[0], 999);

    // Moved away: nothing puts the background back at (0, 0).
    ClearMarks();
    PlaceSprite(0, 0, 240, 0x07);
    Render_Sprites();
    EXPECT_EQ(FirstDifference(Pant[0], 0, 0, Pat[0], TileX(7), TileY(7), 8, 8), "");
    EXPECT_EQ(CountDirty(), 0);
}

TEST_F(SpritesTest, EdgesClipAndMarkTheExtraColumnAndRow) {
    // The picture is 256 x 240, so at x = 252 four columns remain and at y = 236 four rows. Column
    // 16 and row 15 of the marks lie just past the picture, and the grid must have room for them.
    // The last case has Y = 0 with X not 0 and is still saved, as the restore check below shows.
    struct Case {
        int x, y;
        Blocks marks;
        int visibleW, visibleH;
    } cases[] = {
        {252, 100, {{15, 6}, {16, 6}, {15, 7}, {16, 7}}, 4, 8},
        {100, 236, {{6, 14}, {7, 14}, {6, 15}, {7, 15}}, 8, 4},
        {255, 239, {{15, 14}, {16, 14}, {15, 15}, {16, 15}}, 1, 1},
        {249, 0, {{15, 0}, {16, 0}, {15, 1}, {16, 1}}, 7, 8},
    };
    for (const Case& c : cases) {
        SetUp();
        PlaceSprite(40, c.x, c.y, 0x33);
        const Surface background = Pant[0];
        Render_Sprites();
        EXPECT_EQ(MarkedBlocks(), c.marks) << c.x << "," << c.y;
        EXPECT_EQ(FirstDifference(Pant[0], c.x, c.y, Pat[0], TileX(0x33), TileY(0x33), c.visibleW,
                                  c.visibleH),
                  "")
            << c.x << "," << c.y;
        // The visible part comes back exactly in the next frame.
        PlaceSprite(40, 0, 240, 0);
        Render_Sprites();
        EXPECT_EQ(Hash(Pant[0]), Hash(background)) << c.x << "," << c.y;
    }
}

TEST_F(SpritesTest, HidingPutsBackOnceAndShowingRestoresNothing) {
    PlaceSprite(2, 80, 80, 0x05);
    const Surface background = Pant[0];
    Render_Sprites();

    // Bit $10 shows the sprites and $08 the background, so only the sprites go away.
    PPU_Ctrl2 = 0x08; // sprites hidden
    ClearMarks();
    Render_Sprites();
    EXPECT_FALSE(SpritesDrawn);
    EXPECT_EQ(Hash(Pant[0]), Hash(background));
    EXPECT_EQ(MarkedBlocks(), (Blocks{{5, 5}, {6, 5}, {5, 6}, {6, 6}}));

    // Still hidden: nothing more is put back or drawn.
    Fill(Pant[0], 0x020202);
    ClearMarks();
    Render_Sprites();
    EXPECT_EQ(NotAll(Pant[0], 0, 0, 256, 240, 0x020202), "");
    EXPECT_EQ(CountDirty(), 0);

    // Shown again somewhere else: the old place is not restored.
    PPU_Ctrl2 = 0x18;
    PlaceSprite(2, 120, 80, 0x05);
    Render_Sprites();
    EXPECT_TRUE(SpritesDrawn);
    EXPECT_EQ(NotAll(Pant[0], 80, 80, 8, 8, 0x020202), "");
    EXPECT_EQ(MarkedBlocks(), (Blocks{{7, 5}, {8, 5}, {7, 6}, {8, 6}}));
}

TEST_F(SpritesTest, ClearedSpriteMemoryDrawsNothing) {
    // SPR_RAM all 240, as the fixture (and Emu_ClearScreens) leave it.
    const uint64_t before = Hash(Pant[0]);
    Render_Sprites();
    EXPECT_EQ(Hash(Pant[0]), before);
    EXPECT_EQ(CountDirty(), 0);
    // The flag records that a pass ran with sprites shown, not that any sprite reached the screen.
    EXPECT_TRUE(SpritesDrawn);
}

TEST_F(SpritesTest, ForeignSavePositionsStayInsideTheGrid) {
    // Save entries written by something else: wild positions must neither
    // mark outside the grid nor draw outside the screen.
    SpritesDrawn = kTrue;
    // 998 is just under the 999 that marks an empty slot, so it counts as a position. For -8 the
    // expected blocks are those of position 0, since -8 / 16 truncates to 0 in C++; a right shift
    // would give -1 and leave only block (0, 0). At (250, 300) the column is valid but row 300 /
    // 16 = 18 must be rejected.
    const std::array<std::pair<int16_t, int16_t>, 4> wild = {
        {{-500, 30000}, {998, 998}, {-8, -8}, {250, 300}}};
    for (int i = 0; i < 64; ++i)
        SpriteSaveX[i] = 999;
    for (int i = 0; i < 4; ++i) {
        SpriteSaveX[i] = wild[i].first;
        SpriteSaveY[i] = wild[i].second;
    }
    Render_Sprites();
    for (int i = 0; i < 64; ++i)
        EXPECT_GE(SpriteSaveX[i], 999);
    // Only (-8, -8) touches the grid, at its top-left corner.
    EXPECT_EQ(MarkedBlocks(), (Blocks{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

} // namespace
