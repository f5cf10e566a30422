/*
 * Checks the cache that decodes the 2-bit tiles of both pattern tables into the Pat surfaces. The
 * tests write pattern bytes and palette entries straight into PPU_Memory, call PPU_BuildTileCache,
 * then compare pixels with values worked out independently. Memory has to be set before the build,
 * since a surface shows the bytes and palette as they were when it was drawn. Pat 0 to 7 cover
 * table, mirroring and mask in every combination; 8 to 15 are left alone by a build but reset by
 * PPU_ClearTileCache.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "picture_fixture.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace {

using namespace picture_test;

// A hand-made tile: the 2-bit value of every pixel, left to right, and the
// sixteen pattern bytes (eight low planes, then eight high planes) that
// encode it.
constexpr std::array<const char*, 8> kTileValues = {
    "10000000", "02000000", "00300003", "11112222", "00000000", "30000000", "00000000", "00000001",
};
// Bit 7 is the leftmost pixel, and a value is low bit + 2 * high bit. Row 3 has low $F0 and high
// $0F, giving 11112222; row 2 has $21 in both planes, giving 3 in columns 2 and 5 + 2 = 7. Keep
// this in step with kTileValues.
constexpr std::array<int16_t, 16> kTileBytes = {
    0x80, 0x00, 0x21, 0xF0, 0x00, 0x80, 0x00, 0x01, // low plane
    0x00, 0x40, 0x21, 0x0F, 0x00, 0x80, 0x00, 0x00, // high plane
};

constexpr int kSpriteTile = 0x25; // table 0: tile row 2, column 5 -> (40, 16)
constexpr int kBgTile = 17;       // table 1: tile row 1, column 1 -> (8, 8)

// Installs a headless backend, whose pump count, hook and event queue the tests can reach.
// TearDown takes it out again while the member still exists.
class TileCacheTest : public PictureTest {
  protected:
    void SetUp() override {
        PictureTest::SetUp();
        SetBackend(&backend);
    }
    void TearDown() override { SetBackend(nullptr); }

    // A tile takes 16 bytes, so tile 17 of table $1000 starts at $1000 + 16 * 17 = $1110.
    static void PlaceTile(int table, int tile) {
        for (int i = 0; i < 16; ++i)
            PPU_Memory[table + 16 * tile + i] = kTileBytes[i];
    }
    static void SetPalette(int base, std::array<int16_t, 4> entries) {
        for (int i = 0; i < 4; ++i)
            PPU_Memory[base + i] = entries[i];
    }

    HeadlessBackend backend;
};

TEST_F(TileCacheTest, OneTileInAllEightSurfaces) {
    PlaceTile(0x0000, kSpriteTile);
    PlaceTile(0x1000, kBgTile);
    const std::array<int16_t, 4> sprite = {0x21, 0x16, 0x29, 0x30};
    const std::array<int16_t, 4> background = {0x0F, 0x01, 0x12, 0x2D};
    SetPalette(0x3F10, sprite);
    SetPalette(0x3F00, background);
    // Junk everywhere first: the rebuild must set every pixel.
    for (int i = 0; i < 16; ++i)
        Fill(Pat[i], 0x123456);

    PPU_BuildTileCache();

    // Even surfaces take table $0000 with the palette at $3F10, odd ones table $1000 with $3F00.
    // Adding 2 mirrors, adding 4 makes a mask.
    struct Case {
        int pat;
        int tile;
        const std::array<int16_t, 4>& palette;
        bool mirrored;
        bool mask;
    } cases[] = {
        {0, kSpriteTile, sprite, false, false}, {1, kBgTile, background, false, false},
        {2, kSpriteTile, sprite, true, false},  {3, kBgTile, background, true, false},
        {4, kSpriteTile, sprite, false, true},  {5, kBgTile, background, false, true},
        {6, kSpriteTile, sprite, true, true},   {7, kBgTile, background, true, true},
    };
    for (const Case& c : cases) {
        const int tx = 8 * (c.tile % 16), ty = 8 * (c.tile / 16);
        const uint32_t c0 = PPU_Colour(c.palette[0]);
        // Holds the first wrong pixel and stops both loops, so a broken surface gives one failure
        // instead of thousands.
        std::string diff;
        for (int y = 0; y < 128 && diff.empty(); ++y) {
            for (int x = 0; x < 128 && diff.empty(); ++x) {
                int value = 0;
                if (x >= tx && x < tx + 8 && y >= ty && y < ty + 8) {
                    // Mirroring flips pixels inside the 8x8 cell; the cell keeps its place. At x =
                    // tx the expected pixel is column 7, so row 3 reads 22221111.
                    const int col = c.mirrored ? 7 - (x - tx) : x - tx;
                    value = kTileValues[y - ty][col] - '0';
                }
                const uint32_t colour = PPU_Colour(c.palette[value]);
                // A mask is black wherever the colour equals that of palette entry 0, which
                // includes all the empty tiles around the placed one.
                const uint32_t expected = c.mask ? (colour == c0 ? kBlack : kWhite) : colour;
                if (Pat[c.pat].Pixel(x, y) != expected)
                    diff = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        EXPECT_EQ(diff, "") << "Pat(" << c.pat << ")";
    }
    // The other eight are not drawn.
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(NotAll(Pat[i], 0, 0, 128, 128, 0x123456), "") << i;
}

TEST_F(TileCacheTest, CornerPixelTileNormalAndMirrored) {
    // $80 in both planes of row 0: value 3 at the top-left, mirrored top-right.
    PPU_Memory[16 * 1 + 0] = 0x80;
    // The high plane lies 8 bytes after the low one. Tile 1 covers x 8 to 15, so its corner is at
    // x = 8, or x = 15 when mirrored.
    PPU_Memory[16 * 1 + 8] = 0x80;
    SetPalette(0x3F10, {0x0F, 0x01, 0x02, 0x30});
    PPU_BuildTileCache();
    struct Case {
        int pat, x, y;
        uint32_t expected;
    } cases[] = {
        {0, 8, 0, kWhite}, {0, 15, 0, kBlack}, {2, 15, 0, kWhite}, {2, 8, 0, kBlack},
        {4, 8, 0, kWhite}, {4, 15, 0, kBlack}, {6, 15, 0, kWhite}, {6, 8, 0, kBlack},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pat[c.pat].Pixel(c.x, c.y), c.expected) << c.pat << " " << c.x;
    // Apart from that one pixel, each mask is black in the tile.
    EXPECT_EQ(NotAll(Pat[4], 9, 0, 7, 8, kBlack), "");
    // With the check above this covers the 63 other pixels: columns 9 to 15 in full, then column 8
    // below row 0.
    EXPECT_EQ(NotAll(Pat[4], 8, 1, 1, 7, kBlack), "");
    EXPECT_EQ(NotAll(Pat[6], 8, 0, 7, 8, kBlack), "");
    EXPECT_EQ(NotAll(Pat[6], 15, 1, 1, 7, kBlack), "");
}

// Masks compare colours, not 2-bit values, and out-of-table indexes are black.
TEST_F(TileCacheTest, MaskFollowsColourNotValue) {
    PlaceTile(0x0000, kSpriteTile);
    struct Case {
        const char* name;
        std::array<int16_t, 4> palette;
        std::array<uint32_t, 4> colour; // what values 0-3 show in Pat(0)
        std::array<uint32_t, 4> mask;   // and in Pat(4)
    } cases[] = {
        {"distinct",
         {0x21, 0x16, 0x29, 0x30},
         {PPU_Colour(0x21), PPU_Colour(0x16), PPU_Colour(0x29), kWhite},
         {kBlack, kWhite, kWhite, kWhite}},
        {"$3F10 and $3F11 both $0F",
         {0x0F, 0x0F, 0x29, 0x30},
         {kBlack, kBlack, PPU_Colour(0x29), kWhite},
         {kBlack, kBlack, kWhite, kWhite}},
        {"two different indexes that both give black",
         {0x0D, 0x29, 0x3E, 0x1F},
         {kBlack, PPU_Colour(0x29), kBlack, kBlack},
         {kBlack, kWhite, kBlack, kBlack}},
        {"$45 colours black",
         {0x21, 0x45, 0x29, 0x30},
         {PPU_Colour(0x21), kBlack, PPU_Colour(0x29), kWhite},
         {kBlack, kWhite, kWhite, kWhite}},
        {"equal neighbours $06 and $07",
         {0x06, 0x07, 0x29, 0x30},
         {PPU_Colour(0x06), PPU_Colour(0x06), PPU_Colour(0x29), kWhite},
         {kBlack, kBlack, kWhite, kWhite}},
    };
    const int tx = 8 * (kSpriteTile % 16), ty = 8 * (kSpriteTile / 16);
    for (const Case& c : cases) {
        SetPalette(0x3F10, c.palette);
        // The pattern bytes stay the same between cases, so only the rebuild can bring in the new
        // palette.
        PPU_BuildTileCache();
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int v = kTileValues[y][x] - '0';
                ASSERT_EQ(Pat[0].Pixel(tx + x, ty + y), c.colour[v]) << c.name << " " << x << y;
                // In the $45 case value 1 shows black yet its mask is white, because the
                // comparison is with entry 0 ($21) and not with black.
                ASSERT_EQ(Pat[4].Pixel(tx + x, ty + y), c.mask[v]) << c.name << " " << x << y;
                ASSERT_EQ(Pat[6].Pixel(tx + 7 - x, ty + y), c.mask[v]) << c.name << " " << x << y;
            }
        }
    }
}

TEST_F(TileCacheTest, PendingEventsRunBeforeAnyPixelIsDrawn) {
    SetPalette(0x3F10, {0x30, 0x30, 0x30, 0x30});
    SetPalette(0x3F00, {0x30, 0x30, 0x30, 0x30});
    uint32_t seen = 0;
    // Samples the surface during the pump; grey there proves that drawing had not begun.
    backend.onPump = [&] { seen = Pat[0].Pixel(0, 0); };
    // An event that changes the palette runs before the drawing and counts.
    backend.queue.push_back([] { PPU_Memory[0x3F10] = 0x0F; });
    const int pumps = backend.pumps;

    PPU_BuildTileCache();

    EXPECT_EQ(backend.pumps, pumps + 1);
    EXPECT_EQ(seen, kPatGrey);
    // Tile 0 is blank, so this pixel shows entry 0: black from the event's $0F. Pat 1 reads $3F00,
    // which the event leaves at $30, and stays white.
    EXPECT_EQ(Pat[0].Pixel(0, 0), kBlack);
    EXPECT_EQ(Pat[1].Pixel(0, 0), kWhite);
}

TEST_F(TileCacheTest, ClearingReturnsAllSixteenToGrey) {
    SetPalette(0x3F10, {0x30, 0x30, 0x30, 0x30});
    PPU_BuildTileCache();
    // A build does not touch surface 12, so it is painted by hand; otherwise the check could not
    // tell whether clearing reaches the upper eight.
    Fill(Pat[12], kWhite);
    PPU_ClearTileCache();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(NotAll(Pat[i], 0, 0, 128, 128, kPatGrey), "") << i;
}

} // namespace
