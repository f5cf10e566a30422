#include "platform/surface.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Surface::Surface(int width, int height, uint32_t background) {
    Create(width, height, background);
}

void Surface::Create(int width, int height, uint32_t background) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    background_ = background;
    pixels_.assign(static_cast<size_t>(width_) * height_, background_);
    Bump();
}

void Surface::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), background_);
    Bump();
}

void Surface::SetPixel(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = colour;
    Bump();
}

namespace {

// Shrinks a span [pos, pos + len) of one axis so that it lies inside
// [0, limit), moving the paired position of the other surface along with it
// (by scale pixels per pixel cut off). Returns false when nothing is left.
bool ClipSpan(int& pos, int& other, int& len, int limit, int scale = 1) {
    if (len <= 0) return false;
    if (pos < 0) {
        if (static_cast<int64_t>(len) + pos <= 0) return false;
        len += pos;
        other -= pos * scale;
        pos = 0;
    }
    if (pos >= limit) return false;
    if (len > limit - pos) len = limit - pos;
    return true;
}

} // namespace

namespace {

template <RasterOp Op> inline void Combine(uint32_t* d, const uint32_t* s, int w) {
    if constexpr (Op == RasterOp::SRCCOPY) {
        std::memcpy(d, s, static_cast<size_t>(w) * sizeof(uint32_t));
    } else {
        for (int i = 0; i < w; ++i) {
            if constexpr (Op == RasterOp::SRCAND)
                d[i] &= s[i];
            else
                d[i] |= s[i];
        }
    }
}

// Rows of two different surfaces. W > 0 fixes the width at compile time for
// the renderers' 8-pixel tiles, which makes each row a few vector stores.
template <RasterOp Op, int W>
void CombineRows(uint32_t* __restrict d, size_t dpitch, const uint32_t* __restrict s, size_t spitch,
                 int w, int h) {
    for (int row = 0; row < h; ++row, d += dpitch, s += spitch) {
        if constexpr (W > 0) {
            if constexpr (Op == RasterOp::SRCCOPY) {
                std::memcpy(d, s, W * sizeof(uint32_t));
            } else {
                for (int i = 0; i < W; ++i) {
                    if constexpr (Op == RasterOp::SRCAND)
                        d[i] &= s[i];
                    else
                        d[i] |= s[i];
                }
            }
        } else {
            Combine<Op>(d, s, w);
        }
    }
}

template <RasterOp Op>
void CombineRowsAnyWidth(uint32_t* d, size_t dpitch, const uint32_t* s, size_t spitch, int w,
                         int h) {
    if (w == 8)
        CombineRows<Op, 8>(d, dpitch, s, spitch, w, h);
    else
        CombineRows<Op, 0>(d, dpitch, s, spitch, w, h);
}

// Writes every pixel of s[0..w) twice over into both rows d0 and d1.
void Double(uint32_t* __restrict d0, uint32_t* __restrict d1, const uint32_t* __restrict s, int w) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= w; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = _mm_unpacklo_epi32(v, v);
        const __m128i hi = _mm_unpackhi_epi32(v, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + 2 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + 2 * i + 4), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + 2 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + 2 * i + 4), hi);
    }
#endif
    for (; i < w; ++i)
        d0[2 * i] = d0[2 * i + 1] = d1[2 * i] = d1[2 * i + 1] = s[i];
}

} // namespace

void Surface::BlitClipped(int x, int y, int w, int h, const Surface& src, int sx, int sy,
                          RasterOp op) {
    // Clipped against both surfaces: a pixel is drawn only when its source and
    // its destination both exist. Pixels whose source lies outside src keep
    // their old value (a sprite saved at the right or bottom edge of the
    // screen only ever puts those back outside the screen again).
    if (!ClipSpan(x, sx, w, width_) || !ClipSpan(sx, x, w, src.width_)) return;
    if (!ClipSpan(y, sy, h, height_) || !ClipSpan(sy, y, h, src.height_)) return;

    const size_t dpitch = static_cast<size_t>(width_);
    const size_t spitch = static_cast<size_t>(src.width_);
    uint32_t* drow = pixels_.data() + static_cast<size_t>(y) * dpitch + x;
    const uint32_t* srow = src.pixels_.data() + static_cast<size_t>(sy) * spitch + sx;
    Bump();

    if (&src != this) {
        switch (op) {
        case RasterOp::SRCCOPY:
            CombineRowsAnyWidth<RasterOp::SRCCOPY>(drow, dpitch, srow, spitch, w, h);
            break;
        case RasterOp::SRCAND:
            CombineRowsAnyWidth<RasterOp::SRCAND>(drow, dpitch, srow, spitch, w, h);
            break;
        case RasterOp::SRCPAINT:
            CombineRowsAnyWidth<RasterOp::SRCPAINT>(drow, dpitch, srow, spitch, w, h);
            break;
        }
        return;
    }

    // Within one surface an overlapping copy must read every source pixel
    // before it is overwritten: walk rows upwards when moving down, and
    // pixels leftwards when moving right within a row.
    ptrdiff_t dstep = static_cast<ptrdiff_t>(dpitch), sstep = static_cast<ptrdiff_t>(spitch);
    if (y > sy) {
        drow += (h - 1) * dpitch;
        srow += (h - 1) * spitch;
        dstep = -dstep;
        sstep = -sstep;
    }
    const bool backwards = y == sy && x > sx;
    for (int row = 0; row < h; ++row, drow += dstep, srow += sstep) {
        if (op == RasterOp::SRCCOPY) {
            std::memmove(drow, srow, static_cast<size_t>(w) * sizeof(uint32_t));
        } else if (backwards) {
            for (int i = w - 1; i >= 0; --i) {
                drow[i] = op == RasterOp::SRCAND ? (drow[i] & srow[i]) : (drow[i] | srow[i]);
            }
        } else {
            for (int i = 0; i < w; ++i) {
                drow[i] = op == RasterOp::SRCAND ? (drow[i] & srow[i]) : (drow[i] | srow[i]);
            }
        }
    }
}

void Surface::MaskedBlitClipped(int x, int y, int w, int h, const Surface& src, const Surface& mask,
                                int sx, int sy) {
    if (&src == this || &mask == this) return;
    // The mask is read at the source's coordinates: clip the source span
    // against the smaller of the two.
    const int srcWidth = std::min(src.width_, mask.width_);
    const int srcHeight = std::min(src.height_, mask.height_);
    if (!ClipSpan(x, sx, w, width_) || !ClipSpan(sx, x, w, srcWidth)) return;
    if (!ClipSpan(y, sy, h, height_) || !ClipSpan(sy, y, h, srcHeight)) return;

    for (int row = 0; row < h; ++row) {
        uint32_t* d = pixels_.data() + static_cast<size_t>(y + row) * width_ + x;
        const uint32_t* s = src.pixels_.data() + static_cast<size_t>(sy + row) * src.width_ + sx;
        const uint32_t* m = mask.pixels_.data() + static_cast<size_t>(sy + row) * mask.width_ + sx;
        for (int i = 0; i < w; ++i)
            d[i] = m[i] == 0 ? d[i] : s[i];
    }
    Bump();
}

void Surface::StretchBlit2x(int x, int y, const Surface& src, int sx, int sy, int w, int h) {
    if (&src == this) return;
    // The source rectangle is cut to src first (each source pixel cut off
    // moves the destination by two), then the doubled rectangle to this
    // surface, which may leave half a pixel pair at either edge.
    if (!ClipSpan(sx, x, w, src.width_, 2) || !ClipSpan(sy, y, h, src.height_, 2)) return;
    int dx = x, dy = y, dw = 2 * w, dh = 2 * h;
    int skip_x = 0, skip_y = 0; // destination pixels cut off at the left / top
    if (!ClipSpan(dx, skip_x, dw, width_) || !ClipSpan(dy, skip_y, dh, height_)) return;

    const size_t dpitch = static_cast<size_t>(width_);
    const size_t spitch = static_cast<size_t>(src.width_);
    const uint32_t* sbase = src.pixels_.data() + static_cast<size_t>(sy) * spitch + sx;
    uint32_t* dbase = pixels_.data() + static_cast<size_t>(dy) * dpitch + dx;

    if (dw == 2 * w && dh == 2 * h) {
        // Unclipped: each source row makes two equal destination rows,
        // written together. (A cut at the right or bottom edge can leave an
        // even size too; that goes the slow way.)
        for (int r = 0; r < h; ++r) {
            const uint32_t* s = sbase + static_cast<size_t>(r) * spitch;
            uint32_t* d0 = dbase + static_cast<size_t>(2 * r) * dpitch;
            Double(d0, d0 + dpitch, s, w);
        }
    } else {
        for (int r = 0; r < dh; ++r) {
            const uint32_t* s = sbase + static_cast<size_t>((r + skip_y) / 2) * spitch;
            uint32_t* d = dbase + static_cast<size_t>(r) * dpitch;
            for (int i = 0; i < dw; ++i)
                d[i] = s[(i + skip_x) / 2];
        }
    }
    Bump();
}
