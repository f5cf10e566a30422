#include "platform/surface.h"

#include <algorithm>
#include <cstring>

Surface::Surface(int width, int height, uint32_t background) { Create(width, height, background); }

void Surface::Create(int width, int height, uint32_t background) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    background_ = background;
    pixels_.assign(static_cast<size_t>(width_) * height_, background_);
    ++generation_;
}

void Surface::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), background_);
    ++generation_;
}

void Surface::SetPixel(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = colour;
    ++generation_;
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

}  // namespace

void Surface::Blit(int x, int y, int w, int h, const Surface& src, int sx, int sy, RasterOp op) {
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

    // Within one surface an overlapping copy must read every source pixel
    // before it is overwritten: walk rows upwards when moving down, and
    // pixels leftwards when moving right within a row.
    const bool same = &src == this;
    ptrdiff_t dstep = static_cast<ptrdiff_t>(dpitch), sstep = static_cast<ptrdiff_t>(spitch);
    if (same && y > sy) {
        drow += (h - 1) * dpitch;
        srow += (h - 1) * spitch;
        dstep = -dstep;
        sstep = -sstep;
    }
    const bool backwards = same && y == sy && x > sx;

    for (int row = 0; row < h; ++row, drow += dstep, srow += sstep) {
        switch (op) {
        case RasterOp::SRCCOPY:
            std::memmove(drow, srow, static_cast<size_t>(w) * sizeof(uint32_t));
            break;
        case RasterOp::SRCAND:
            if (backwards) {
                for (int i = w - 1; i >= 0; --i) drow[i] &= srow[i];
            } else {
                for (int i = 0; i < w; ++i) drow[i] &= srow[i];
            }
            break;
        case RasterOp::SRCPAINT:
            if (backwards) {
                for (int i = w - 1; i >= 0; --i) drow[i] |= srow[i];
            } else {
                for (int i = 0; i < w; ++i) drow[i] |= srow[i];
            }
            break;
        }
    }
    ++generation_;
}

void Surface::StretchBlit2x(int x, int y, const Surface& src, int sx, int sy, int w, int h) {
    if (&src == this) return;
    // The source rectangle is cut to src first (each source pixel cut off
    // moves the destination by two), then the doubled rectangle to this
    // surface, which may leave half a pixel pair at either edge.
    if (!ClipSpan(sx, x, w, src.width_, 2) || !ClipSpan(sy, y, h, src.height_, 2)) return;
    int dx = x, dy = y, dw = 2 * w, dh = 2 * h;
    int skip_x = 0, skip_y = 0;  // destination pixels cut off at the left / top
    if (!ClipSpan(dx, skip_x, dw, width_) || !ClipSpan(dy, skip_y, dh, height_)) return;

    const size_t dpitch = static_cast<size_t>(width_);
    const size_t spitch = static_cast<size_t>(src.width_);
    const uint32_t* sbase = src.pixels_.data() + static_cast<size_t>(sy) * spitch + sx;
    uint32_t* dbase = pixels_.data() + static_cast<size_t>(dy) * dpitch + dx;

    for (int r = 0; r < dh; ++r) {
        uint32_t* d = dbase + static_cast<size_t>(r) * dpitch;
        // The second row of a pair is the first one again.
        if (r > 0 && ((r + skip_y) & 1) == 1) {
            std::memcpy(d, d - dpitch, static_cast<size_t>(dw) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* s = sbase + static_cast<size_t>((r + skip_y) / 2) * spitch;
        if (skip_x == 0 && (dw & 1) == 0) {
            for (int i = 0; i < dw / 2; ++i) {
                d[2 * i] = s[i];
                d[2 * i + 1] = s[i];
            }
        } else {
            for (int i = 0; i < dw; ++i) d[i] = s[(i + skip_x) / 2];
        }
    }
    ++generation_;
}
