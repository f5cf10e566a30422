// A drawing surface: a grid of packed colours (red + 256*green + 65536*blue)
// in one contiguous buffer, with the raster operations the renderers use.
// Pure C++; the Qt backend paints a shown surface straight from Pixels().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class RasterOp { SRCCOPY, SRCAND, SRCPAINT };

inline constexpr uint32_t RGB(uint32_t r, uint32_t g, uint32_t b) {
    return r + 256u * g + 65536u * b;
}

class Surface {
  public:
    Surface() = default;
    Surface(int width, int height, uint32_t background);

    // Allocates the pixel buffer once; a surface never changes size afterwards.
    void Create(int width, int height, uint32_t background);

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t BackColor() const { return background_; }

    bool Shown = false;    // visible on its window
    bool Retained = true;  // kept in an off-screen image (else drawn "direct")

    // Every pixel becomes the background colour.
    void Clear();
    void SetPixel(int x, int y, uint32_t colour);
    // 0 (black) outside the surface.
    uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return pixels_[static_cast<size_t>(y) * width_ + x];
    }

    // Rectangle copy from src (sx, sy, w, h) to (x, y) of this surface.
    // Destination pixels outside this surface are dropped; the source
    // rectangle must lie inside src.
    void Blit(int x, int y, int w, int h, const Surface& src, int sx, int sy, RasterOp op);
    // Stretch copy at exactly twice the size: every source pixel of the
    // w x h rectangle becomes a 2 x 2 block at (x, y) of this surface.
    void StretchBlit2x(int x, int y, const Surface& src, int sx, int sy, int w, int h);

    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    // Code that stores into Pixels() directly calls this once afterwards.
    void Touch() { ++generation_; }

    // Bumped by every drawing operation, so a backend knows when to repaint.
    uint64_t Generation() const { return generation_; }

  private:
    int width_ = 0;
    int height_ = 0;
    uint32_t background_ = 0;
    uint64_t generation_ = 0;
    std::vector<uint32_t> pixels_;
};
