/*
 * Checks the drawing operations of Surface by running each one beside a simple model. The larger
 * tests fill the surfaces with tagged pixels, take a Snapshot of the destination, apply the
 * expected effect to it one pixel at a time, and then let Compare find the first pixel where the
 * real operation differs. The snapshot has to be taken before the draw call, since the model
 * starts from the old picture. The smaller tests cover creation, single pixels, the generation
 * counter and the raster operations with fixed values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ppu/picture_fixture.h"
#include "platform/surface.h"

namespace {

using picture_test::Tag;

// The surface's own pixels as a plain grid, for a model of what an operation
// should leave behind.
std::vector<uint32_t> Snapshot(const Surface& s) {
    // Copies the pixels, so later drawing does not alter the result. Rows follow one another
    // without padding, so (x, y) is at y * width + x.
    return {s.Pixels(), s.Pixels() + static_cast<size_t>(s.Width()) * s.Height()};
}

// Returns an empty string when all pixels agree, so a failed EXPECT_EQ against "" prints the
// position and both values. The grid must hold at least width x height entries; its length is not
// checked.
std::string Compare(const Surface& s, const std::vector<uint32_t>& expected) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.Pixel(x, y) != expected[static_cast<size_t>(y) * s.Width() + x])
                return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(s.Pixel(x, y)) + " expected " +
                       std::to_string(expected[static_cast<size_t>(y) * s.Width() + x]);
    return {};
}

TEST(Surface, CreateClearAndSetPixel) {
    // RGB puts red in the low byte, so (1, 2, 3) is 0x030201.
    Surface s(5, 3, RGB(1, 2, 3));
    EXPECT_EQ(s.Width(), 5);
    EXPECT_EQ(s.Height(), 3);
    EXPECT_EQ(s.BackColor(), 0x030201u);
    EXPECT_EQ(s.Pixel(4, 2), 0x030201u);

    s.SetPixel(4, 2, 0xABCDEF);
    EXPECT_EQ(s.Pixel(4, 2), 0xABCDEFu);
    const std::vector<uint32_t> before = Snapshot(s);
    // One position beyond each edge, then one far off. A check of the flat index alone would miss
    // (5, 0): in a surface 5 wide, index 5 is the pixel (0, 1).
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {5, 0}, {0, 3}, {99, 99}})
        s.SetPixel(x, y, 0x111111);
    EXPECT_EQ(Compare(s, before), "");

    s.Clear();
    EXPECT_EQ(Compare(s, std::vector<uint32_t>(15, 0x030201u)), "");
}

TEST(Surface, DrawingBumpsGeneration) {
    // Both surfaces start black, so Clear, StretchBlit2x and MaskedBlit change no pixel here. The
    // counter must still rise: it records that something was drawn, not that the picture differs.
    Surface a(4, 4, 0), b(4, 4, 0);
    struct Case {
        const char* name;
        void (*draw)(Surface&, Surface&);
    } cases[] = {
        {"Clear", [](Surface& d, Surface&) { d.Clear(); }},
        {"SetPixel", [](Surface& d, Surface&) { d.SetPixel(1, 1, 5); }},
        {"Blit", [](Surface& d, Surface& s) { d.Blit(0, 0, 2, 2, s, 0, 0, RasterOp::SRCAND); }},
        {"StretchBlit2x", [](Surface& d, Surface& s) { d.StretchBlit2x(0, 0, s, 0, 0, 2, 2); }},
        {"MaskedBlit", [](Surface& d, Surface& s) { d.MaskedBlit(0, 0, 2, 2, s, s, 0, 0); }},
    };
    for (const Case& c : cases) {
        // Read again for each case, because a keeps its state from one case to the next.
        const uint64_t before = a.Generation();
        c.draw(a, b);
        EXPECT_GT(a.Generation(), before) << c.name;
    }
}

TEST(Surface, RasterOperationsPerPixel) {
    struct Case {
        RasterOp op;
        uint32_t dest, src, expected;
    } cases[] = {
        {RasterOp::SRCCOPY, 0x123456, 0xABCDEF, 0xABCDEF},
        {RasterOp::SRCAND, 0xF0F0F0, 0x3C3C3C, 0x303030},
        {RasterOp::SRCAND, 0xFFFFFF, 0x7B7B7B, 0x7B7B7B},
        {RasterOp::SRCAND, 0x00FF00, 0xFF00FF, 0x000000},
        {RasterOp::SRCPAINT, 0xF0F0F0, 0x0F0F0F, 0xFFFFFF},
        {RasterOp::SRCPAINT, 0x100000, 0x000001, 0x100001},
        {RasterOp::SRCPAINT, 0x000000, 0xFFFFFF, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // With one colour per surface the source position can't affect the result, so a failure
        // points to the operation or to the rectangle.
        Surface d(3, 3, c.dest), s(3, 3, c.src);
        // The rectangle is two pixels wide and one high: (1, 1) and (2, 1) change.
        d.Blit(1, 1, 2, 1, s, 0, 2, c.op);
        EXPECT_EQ(d.Pixel(1, 1), c.expected) << static_cast<int>(c.op);
        EXPECT_EQ(d.Pixel(2, 1), c.expected) << static_cast<int>(c.op);
        // Outside the rectangle nothing changes.
        EXPECT_EQ(d.Pixel(0, 1), c.dest);
        EXPECT_EQ(d.Pixel(1, 0), c.dest);
        EXPECT_EQ(d.Pixel(1, 2), c.dest);
    }
}

// Blit and its clipping against a model: a destination pixel changes only
// when it and its source pixel both lie inside their surfaces.
TEST(Surface, BlitClipsAgainstBothSurfaces) {
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy;
    } cases[] = {
        {"inside", 2, 1, 4, 3, 1, 1},
        {"negative x and y", -2, -3, 5, 5, 0, 0},
        {"past right and bottom", 7, 6, 6, 5, 0, 0},
        {"wider than both", -1, 0, 40, 2, 0, 3},
        {"source starts left and above", 3, 3, 4, 2, -2, -1},
        {"source runs past its edges", 0, 0, 9, 9, 3, 2},
        {"wholly right of the surface", 10, 0, 3, 3, 0, 0},
        {"wholly above", 0, -5, 3, 5, 0, 0},
        {"zero width", 1, 1, 0, 3, 0, 0},
        {"negative height", 1, 1, 3, -2, 0, 0},
    };
    for (RasterOp op : {RasterOp::SRCCOPY, RasterOp::SRCAND, RasterOp::SRCPAINT}) {
        for (const Case& c : cases) {
            Surface d(10, 8, 0), s(6, 5, 0);
            // Different tags make every pixel tell its surface and place, so a copy that is off by
            // one shows up.
            picture_test::FillTagged(d, 1);
            picture_test::FillTagged(s, 2);
            std::vector<uint32_t> expected = Snapshot(d);
            // A zero or negative size runs no round, so the model then expects an untouched
            // destination.
            for (int j = 0; j < c.h; ++j) {
                for (int i = 0; i < c.w; ++i) {
                    // Source and destination advance together, so clipping one side shifts the
                    // other. For "source starts left and above", i = 0 and 1 and j = 0 fall
                    // outside the source, which leaves (5, 4) and (6, 4), taken from (0, 0) and
                    // (1, 0).
                    const int dx = c.x + i, dy = c.y + j, sx = c.sx + i, sy = c.sy + j;
                    if (dx < 0 || dy < 0 || dx >= 10 || dy >= 8) continue;
                    if (sx < 0 || sy < 0 || sx >= 6 || sy >= 5) continue;
                    uint32_t& p = expected[static_cast<size_t>(dy) * 10 + dx];
                    const uint32_t v = s.Pixel(sx, sy);
                    p = op == RasterOp::SRCCOPY ? v : op == RasterOp::SRCAND ? (p & v) : (p | v);
                }
            }
            d.Blit(c.x, c.y, c.w, c.h, s, c.sx, c.sy, op);
            EXPECT_EQ(Compare(d, expected), "") << c.name << ", op " << static_cast<int>(op);
        }
    }
}

// Within one surface, an overlapping copy reads every source pixel before
// it is overwritten, in every direction.
TEST(Surface, OverlappingBlitWithinOneSurface) {
    // The block is 5 x 4 in a surface of 8 x 6, and each position keeps both rectangles inside, so
    // the model needs no bounds checks. A new case must keep x at most 3 and y at most 2.
    struct Case {
        int x, y, sx, sy;
    } cases[] = {{2, 1, 0, 0}, {0, 0, 2, 1}, {3, 0, 0, 0},
                 {0, 0, 3, 0}, {0, 2, 0, 0}, {1, 0, 0, 2}};
    for (RasterOp op : {RasterOp::SRCCOPY, RasterOp::SRCAND, RasterOp::SRCPAINT}) {
        for (const Case& c : cases) {
            Surface s(8, 6, 0);
            picture_test::FillTagged(s, 3);
            // The model reads its source from this copy. In the case to (3, 0) from (0, 0), pixel
            // (3, 0) is overwritten by (0, 0) but is also the source of (6, 0), so copying left to
            // right in place would pass on the wrong value.
            const Surface before = s;
            std::vector<uint32_t> expected = Snapshot(s);
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 5; ++i) {
                    uint32_t& p = expected[static_cast<size_t>(c.y + j) * 8 + c.x + i];
                    const uint32_t v = before.Pixel(c.sx + i, c.sy + j);
                    p = op == RasterOp::SRCCOPY ? v : op == RasterOp::SRCAND ? (p & v) : (p | v);
                }
            }
            s.Blit(c.x, c.y, 5, 4, s, c.sx, c.sy, op);
            EXPECT_EQ(Compare(s, expected), "") << "(" << c.x << "," << c.y << ") from (" << c.sx
                                                << "," << c.sy << ") op " << static_cast<int>(op);
        }
    }
}

// The masked copy against a model: inside the clipped rectangle a pixel
// whose mask is black keeps the destination, any other takes the source.
TEST(Surface, MaskedBlitKeepsTheScreenWhereTheMaskIsBlack) {
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy;
    } cases[] = {
        {"inside", 2, 1, 4, 3, 1, 1},
        {"negative x and y", -2, -3, 5, 5, 0, 0},
        {"past right and bottom", 7, 6, 6, 5, 0, 0},
        {"source starts left and above", 3, 3, 4, 2, -2, -1},
        {"source runs past its edges", 0, 0, 9, 9, 3, 2},
        {"zero width", 1, 1, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // The mask has the size of the source and is read at the source position, not at the
        // destination.
        Surface d(10, 8, 0), s(6, 5, 0), m(6, 5, 0);
        picture_test::FillTagged(d, 1);
        picture_test::FillTagged(s, 2);
        // Black, white and a colour in a pattern that no rectangle lines up with.
        const uint32_t maskColours[3] = {0, 0xFFFFFF, 0x000100};
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                m.SetPixel(x, y, maskColours[(x + 2 * y) % 3]);
        std::vector<uint32_t> expected = Snapshot(d);
        for (int j = 0; j < c.h; ++j) {
            for (int i = 0; i < c.w; ++i) {
                const int dx = c.x + i, dy = c.y + j, sx = c.sx + i, sy = c.sy + j;
                if (dx < 0 || dy < 0 || dx >= 10 || dy >= 8) continue;
                if (sx < 0 || sy < 0 || sx >= 6 || sy >= 5) continue;
                // Black leaves the snapshot's value in place, which is the destination pixel from
                // before the call.
                if (m.Pixel(sx, sy) != 0)
                    expected[static_cast<size_t>(dy) * 10 + dx] = s.Pixel(sx, sy);
            }
        }
        d.MaskedBlit(c.x, c.y, c.w, c.h, s, m, c.sx, c.sy);
        EXPECT_EQ(Compare(d, expected), "") << c.name;
    }
}

TEST(Surface, StretchBlit2xDoublesEveryPixelAndClips) {
    struct Case {
        const char* name;
        int x, y, sx, sy, w, h;
    } cases[] = {
        {"inside", 1, 1, 0, 0, 4, 3},
        {"odd negative destination", -3, -1, 1, 0, 4, 4},
        {"even negative destination", -2, -2, 1, 0, 3, 2},
        {"past right and bottom, odd", 9, 7, 0, 0, 4, 4},
        {"past right and bottom, even", 8, 6, 0, 0, 4, 4},
        {"whole source at origin", 0, 0, 0, 0, 6, 5},
        {"source past its right and bottom", 2, 2, 4, 3, 4, 4},
        {"source starts left and above", 0, 0, -1, -2, 4, 4},
        {"nothing", 0, 0, 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        Surface d(12, 10, 0), s(6, 5, 0);
        picture_test::FillTagged(d, 1);
        picture_test::FillTagged(s, 2);
        std::vector<uint32_t> expected = Snapshot(d);
        // Width and height count source pixels, so the destination rectangle is twice as large
        // each way.
        for (int j = 0; j < 2 * c.h; ++j) {
            for (int i = 0; i < 2 * c.w; ++i) {
                // Halving i before adding the source offset gives each source pixel a 2 x 2 block
                // counted from the unclipped corner. With x = -3 and sx = 1, column 0 is i = 3 and
                // shows source column 2, and column 1 is i = 4 and shows column 3: clipping at an
                // odd offset cuts a block in half.
                const int dx = c.x + i, dy = c.y + j, sx = c.sx + i / 2, sy = c.sy + j / 2;
                if (dx < 0 || dy < 0 || dx >= 12 || dy >= 10) continue;
                if (sx < 0 || sy < 0 || sx >= 6 || sy >= 5) continue;
                expected[static_cast<size_t>(dy) * 12 + dx] = s.Pixel(sx, sy);
            }
        }
        // The argument order differs from Blit: the size comes last, after the source and its
        // position.
        d.StretchBlit2x(c.x, c.y, s, c.sx, c.sy, c.w, c.h);
        EXPECT_EQ(Compare(d, expected), "") << c.name;
    }
}

} // namespace
