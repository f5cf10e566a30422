#include <gtest/gtest.h>

#include "ppu/tilecache.h"

namespace {

TEST(Colour, TableEntries) {
    struct Case {
        int16_t index;
        uint32_t r, g, b;
    } cases[] = {
        // The black entries, inside and outside the table.
        {0x0D, 0, 0, 0},
        {0x0E, 0, 0, 0},
        {0x0F, 0, 0, 0},
        {0x1D, 0, 0, 0},
        {0x1E, 0, 0, 0},
        {0x1F, 0, 0, 0},
        {0x2E, 0, 0, 0},
        {0x2F, 0, 0, 0},
        {0x3E, 0, 0, 0},
        {0x3F, 0, 0, 0},
        {64, 0, 0, 0},
        {0x45, 0, 0, 0},
        {255, 0, 0, 0},
        {-1, 0, 0, 0},
        {-32768, 0, 0, 0},
        // First and last of the table, and white.
        {0x00, 123, 123, 123},
        {0x30, 255, 255, 255},
        {0x3D, 247, 214, 247},
        // The equal neighbours.
        {0x06, 140, 16, 0},
        {0x07, 140, 16, 0},
        {0x19, 0, 173, 0},
        {0x1A, 0, 173, 0},
        // Row and column must not be swapped: $12 and $21 differ.
        {0x12, 0, 82, 247},
        {0x21, 57, 189, 255},
        {0x2D, 115, 115, 115},
        {0x3C, 0, 255, 255},
        // Channel order: red is the low byte of the packed value.
        {0x01, 0, 0, 255},
        {0x16, 247, 49, 0},
        {0x29, 181, 247, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PPU_Colour(c.index), c.r + 256 * c.g + 65536 * c.b) << "index " << c.index;
    }
}

} // namespace
