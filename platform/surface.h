// A drawing surface: a grid of packed colours (red + 256*green + 65536*blue)
// in one contiguous buffer, with the raster operations the renderers use.
// Pure C++; the Qt backend paints a shown surface straight from Pixels().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

enum class RasterOp { SRCCOPY, SRCAND, SRCPAINT };

inline constexpr uint32_t RGB(uint32_t r, uint32_t g, uint32_t b) {
    return r + 256u * g + 65536u * b;
}

// Pixel storage on 64-byte boundaries, so that tile rows (32 bytes) never
// straddle a cache line.
template <class T> struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    CacheLineAllocator() = default;
    template <class U> CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
    void deallocate(T* p, size_t) { ::operator delete(p, kAlign); }
    bool operator==(const CacheLineAllocator&) const = default;
};

class Surface {
  public:
    Surface() = default;
    Surface(int width, int height, uint32_t background);

    // Allocates the pixel buffer once; a surface never changes size afterwards.
    void Create(int width, int height, uint32_t background);

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t BackColor() const { return background_; }

    bool Shown = false;   // visible on its window
    bool Retained = true; // kept in an off-screen image (else drawn "direct")

    // Every pixel becomes the background colour.
    void Clear();
    void SetPixel(int x, int y, uint32_t colour);
    // 0 (black) outside the surface.
    uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return pixels_[static_cast<size_t>(y) * width_ + x];
    }

    // Rectangle copy from src (sx, sy, w, h) to (x, y) of this surface.
    // Destination pixels outside this surface are dropped, and so are those
    // whose source pixel lies outside src (they keep their old value).
    void Blit(int x, int y, int w, int h, const Surface& src, int sx, int sy, RasterOp op) {
        if (w == 8 && h == 8 && &src != this && x >= 0 && y >= 0 && x <= width_ - 8 &&
            y <= height_ - 8 && sx >= 0 && sy >= 0 && sx <= src.width_ - 8 &&
            sy <= src.height_ - 8) {
            Tile8(x, y, src, sx, sy, op); // the renderers' case, kept inline
        } else {
            BlitClipped(x, y, w, h, src, sx, sy, op);
        }
    }
    // Masked copy of a w x h rectangle: where the pixel of mask at (sx, sy)
    // onwards is black this surface keeps its pixel, elsewhere it takes the
    // pixel of src at the same place. mask has src's layout (the tile cache's
    // mask surfaces). Clipped like Blit, against all three surfaces.
    void MaskedBlit(int x, int y, int w, int h, const Surface& src, const Surface& mask, int sx,
                    int sy) {
        if (w == 8 && h == 8 && &src != this && &mask != this && x >= 0 && y >= 0 &&
            x <= width_ - 8 && y <= height_ - 8 && sx >= 0 && sy >= 0 && sx <= src.width_ - 8 &&
            sy <= src.height_ - 8 && sx <= mask.width_ - 8 && sy <= mask.height_ - 8) {
            MaskedTile8(x, y, src, mask, sx, sy); // the sprite renderer's case, kept inline
        } else {
            MaskedBlitClipped(x, y, w, h, src, mask, sx, sy);
        }
    }
    // Stretch copy at exactly twice the size: every source pixel of the
    // w x h rectangle becomes a 2 x 2 block at (x, y) of this surface.
    // Clipped like Blit; a surface cannot be stretched onto itself.
    void StretchBlit2x(int x, int y, const Surface& src, int sx, int sy, int w, int h);

    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    // Code that stores into Pixels() directly calls this once afterwards.
    void Touch() { Bump(); }

    // Bumped by every drawing operation, so a backend knows when to repaint.
    // Numbers are unique across all surfaces: one generation stands for one
    // content, also after a copy of the surface (which takes it along).
    uint64_t Generation() const { return generation_; }

  private:
    void BlitClipped(int x, int y, int w, int h, const Surface& src, int sx, int sy, RasterOp op);
    // One 8 x 8 tile, both rectangles known to be inside their surfaces.
    void Tile8(int x, int y, const Surface& src, int sx, int sy, RasterOp op) {
        uint32_t* d = pixels_.data() + static_cast<size_t>(y) * width_ + x;
        const uint32_t* s = src.pixels_.data() + static_cast<size_t>(sy) * src.width_ + sx;
        switch (op) {
        case RasterOp::SRCCOPY: Tile8Rows<RasterOp::SRCCOPY>(d, width_, s, src.width_); break;
        case RasterOp::SRCAND: Tile8Rows<RasterOp::SRCAND>(d, width_, s, src.width_); break;
        case RasterOp::SRCPAINT: Tile8Rows<RasterOp::SRCPAINT>(d, width_, s, src.width_); break;
        }
        Bump();
    }
    void MaskedBlitClipped(int x, int y, int w, int h, const Surface& src, const Surface& mask,
                           int sx, int sy);
    void MaskedTile8(int x, int y, const Surface& src, const Surface& mask, int sx, int sy) {
        using V4 = uint32_t __attribute__((vector_size(16)));
        uint32_t* d = pixels_.data() + static_cast<size_t>(y) * width_ + x;
        const uint32_t* s = src.pixels_.data() + static_cast<size_t>(sy) * src.width_ + sx;
        const uint32_t* m = mask.pixels_.data() + static_cast<size_t>(sy) * mask.width_ + sx;
        for (int row = 0; row < 8; ++row, d += width_, s += src.width_, m += mask.width_) {
            for (int half = 0; half < 8; half += 4) {
                V4 dv, sv, mv;
                std::memcpy(&dv, d + half, 16);
                std::memcpy(&sv, s + half, 16);
                std::memcpy(&mv, m + half, 16);
                const V4 take = (V4)(mv != 0); // all ones where the mask is not black
                dv = (sv & take) | (dv & ~take);
                std::memcpy(d + half, &dv, 16);
            }
        }
        Bump();
    }
    // Each row is two 16-byte vectors (a compiler extension of GCC and Clang).
    template <RasterOp Op>
    static void Tile8Rows(uint32_t* d, int dpitch, const uint32_t* s, int spitch) {
        using V4 = uint32_t __attribute__((vector_size(16)));
        for (int row = 0; row < 8; ++row, d += dpitch, s += spitch) {
            V4 a, b;
            std::memcpy(&a, s, 16);
            std::memcpy(&b, s + 4, 16);
            if constexpr (Op != RasterOp::SRCCOPY) {
                V4 da, db;
                std::memcpy(&da, d, 16);
                std::memcpy(&db, d + 4, 16);
                if constexpr (Op == RasterOp::SRCAND) {
                    a &= da;
                    b &= db;
                } else {
                    a |= da;
                    b |= db;
                }
            }
            std::memcpy(d, &a, 16);
            std::memcpy(d + 4, &b, 16);
        }
    }

    void Bump() { generation_ = ++lastGeneration_; }
    static inline uint64_t lastGeneration_ = 0;

    int width_ = 0;
    int height_ = 0;
    uint32_t background_ = 0;
    uint64_t generation_ = 0;
    std::vector<uint32_t, CacheLineAllocator<uint32_t>> pixels_;
};
