#include <gtest/gtest.h>

#include <cstdint>

#include "picture_fixture.h"

namespace {

using namespace picture_test;

class BackgroundTest : public PictureTest {
  protected:
    void SetUp() override {
        PictureTest::SetUp();
        // Every cache pixel names its surface and place, so a copied cell
        // shows exactly where it came from.
        FillTagged(Pat[0], 0);
        FillTagged(Pat[1], 1);
    }
    // A different tile number in every cell of every name table.
    static void FillNameTables() {
        for (int nt = 0; nt < 4; ++nt)
            for (int k = 0; k < 960; ++k)
                PPU_Memory[0x2000 + 0x400 * nt + k] = (k * 7 + nt * 61) & 0xFF;
    }
};

TEST_F(BackgroundTest, EveryCellCopiedFromItsTile) {
    struct Case {
        uint8_t ctrl1;
        int nameTable;
        int pat;
    } cases[] = {
        {0x00, 0x2000, 0}, {0x01, 0x2400, 0}, {0x02, 0x2800, 0},
        {0x13, 0x2C00, 1}, {0x10, 0x2000, 1}, {0x9A, 0x2800, 1}, // other bits do not matter
    };
    FillNameTables();
    for (const Case& c : cases) {
        PPU_Ctrl1 = c.ctrl1;
        std::fill(std::begin(DirtyGrid), std::end(DirtyGrid), int16_t{0});
        Pant[0].Clear();
        RedrawAll = kTrue;

        Render_Background();

        for (int row = 0; row < 30; ++row) {
            for (int col = 0; col < 32; ++col) {
                const int t = PPU_Memory[c.nameTable + 32 * row + col];
                ASSERT_EQ(NameCache[32 * row + col], t);
                ASSERT_EQ(FirstDifference(Pant[0], 8 * col, 8 * row, Pat[c.pat], 8 * (t % 16),
                                          8 * (t / 16), 8, 8),
                          "")
                    << "ctrl1 " << int{c.ctrl1} << " row " << row << " col " << col;
            }
        }
        // Every block of the picture, and nothing outside it.
        for (int r = 0; r < kDirtyDim; ++r)
            for (int col = 0; col < kDirtyDim; ++col)
                ASSERT_EQ(DirtyCell(col, r) != 0, col < 16 && r < 15) << col << "," << r;
        EXPECT_TRUE(RedrawAll);
    }
}

TEST_F(BackgroundTest, OneTileLandsWhereItsArithmeticSays) {
    // Tile $2F at row 3, column 5: from (120, 16) of the source to (40, 24),
    // block (2, 1). Only that cell differs from the cache, so nothing else is drawn.
    PPU_Memory[0x2000 + 32 * 3 + 5] = 0x2F;
    RedrawAll = kFalse;

    Render_Background();

    EXPECT_EQ(FirstDifference(Pant[0], 40, 24, Pat[0], 120, 16, 8, 8), "");
    EXPECT_EQ(Pant[0].Pixel(39, 24), kBlack);
    EXPECT_EQ(Pant[0].Pixel(48, 31), kBlack);
    EXPECT_EQ(NameCache[32 * 3 + 5], 0x2F);
    EXPECT_TRUE(DirtyCell(2, 1));
    EXPECT_EQ(CountDirty(), 1);
}

TEST_F(BackgroundTest, ChangeCacheSkipsUnchangedCells) {
    FillNameTables();
    Render_Background(); // NameCache now equals name table $2000
    const uint64_t drawn = Hash(Pant[0]);
    std::fill(std::begin(DirtyGrid), std::end(DirtyGrid), int16_t{0});
    // Attribute bytes are not tile numbers and are never read.
    for (int i = 0; i < 64; ++i)
        PPU_Memory[0x23C0 + i] = 0x55;
    Fill(Pant[0], 0x010203); // anything copied would show
    RedrawAll = kFalse;

    Render_Background();

    EXPECT_EQ(NotAll(Pant[0], 0, 0, 256, 240, 0x010203), "");
    EXPECT_EQ(CountDirty(), 0);
    EXPECT_TRUE(RedrawAll);

    // With RedrawAll true again the same, unchanged names are all drawn.
    Render_Background();
    EXPECT_EQ(Hash(Pant[0]), drawn);
    EXPECT_EQ(CountDirty(), 16 * 15);
}

TEST_F(BackgroundTest, HiddenBackgroundClearsBothScreens) {
    FillNameTables();
    for (int k = 0; k < 960; ++k)
        NameCache[k] = static_cast<uint8_t>(k);
    Fill(Pant[0], kWhite);
    Fill(Pant[1], kWhite);
    PPU_Ctrl2 = 0x10; // sprites only
    RedrawAll = kFalse;

    Render_Background();

    EXPECT_EQ(NotAll(Pant[0], 0, 0, Pant[0].Width(), Pant[0].Height(), kBlack), "");
    EXPECT_EQ(NotAll(Pant[1], 0, 0, Pant[1].Width(), Pant[1].Height(), kBlack), "");
    for (int k = 0; k < 960; ++k)
        ASSERT_EQ(NameCache[k], static_cast<uint8_t>(k));
    EXPECT_EQ(CountDirty(), 0);
    EXPECT_TRUE(RedrawAll);
}

TEST_F(BackgroundTest, NameTablesAreNotMirrored) {
    PPU_Memory[0x2000] = 0x11; // only $2000 written
    PPU_Ctrl1 = 0x01;          // $2400 selected
    Render_Background();
    EXPECT_EQ(NameCache[0], 0);
    EXPECT_EQ(FirstDifference(Pant[0], 0, 0, Pat[0], 0, 0, 8, 8), "");
}

} // namespace
