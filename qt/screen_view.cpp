#include "qt/screen_view.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "ppu/screen.h"

namespace {

// A packed colour is 0x00BBGGRR (red + 256 green + 65536 blue) and RGB32
// wants 0xffRRGGBB: shifted up a byte, the colour's bytes reversed are
// exactly that. Wrapping the buffer as RGBX8888 instead would make the
// painter convert a temporary copy at every frame.
inline uint32_t Rgb32(uint32_t packed) {
    return 0xff000000u | __builtin_bswap32(packed << 8);
}

// Paints `outer` black except `inner`, which lies inside it: at most four
// strips, so that `inner` is not painted twice.
void FillAround(QPainter& p, const QRect& outer, const QRect& inner) {
    if (inner.isEmpty()) {
        p.fillRect(outer, Qt::black);
        return;
    }
    const QRect in = inner & outer;
    if (in.top() > outer.top())
        p.fillRect(QRect(outer.left(), outer.top(), outer.width(), in.top() - outer.top()),
                   Qt::black);
    if (in.bottom() < outer.bottom())
        p.fillRect(QRect(outer.left(), in.bottom() + 1, outer.width(), outer.bottom() - in.bottom()),
                   Qt::black);
    if (in.left() > outer.left())
        p.fillRect(QRect(outer.left(), in.top(), in.left() - outer.left(), in.height()), Qt::black);
    if (in.right() < outer.right())
        p.fillRect(QRect(in.right() + 1, in.top(), outer.right() - in.right(), in.height()),
                   Qt::black);
}

} // namespace

ScreenView::ScreenView(const Surface& surface, int border, QWidget* parent)
    : QFrame(parent), surface_(surface) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(border);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScreenView::ShowPictureIn(const QRect& picture) {
    if (picture == picture_) return;
    picture_ = picture;
    update();
}

void ScreenView::UpdatePicture() {
    update(picture_.isEmpty() ? contentsRect() : picture_ & contentsRect());
}

void ScreenView::paintEvent(QPaintEvent* ev) {
    QFrame::paintEvent(ev);
    const QRect content = contentsRect();
    int sw, sh; // the part of the surface shown
    QRect target;
    if (picture_.isEmpty()) {
        sw = std::max(0, std::min(content.width(), surface_.Width()));
        sh = std::max(0, std::min(content.height(), surface_.Height()));
        target = QRect(content.topLeft(), QSize(sw, sh));
    } else {
        sw = std::min(kPictureWidth, surface_.Width());
        sh = std::min(kPictureHeight, surface_.Height());
        target = picture_ & content;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The black reaches a pixel into the picture, which is drawn over it:
    // at a fractional pixel ratio the picture's device pixels and the
    // strips' may not meet exactly, and no pixel may be left unpainted.
    FillAround(p, content, target.adjusted(1, 1, -1, -1));
    if (sw <= 0 || sh <= 0 || target.isEmpty()) return;
    // The target in device pixels: on a screen of pixel ratio 2 each
    // picture pixel of the designed screen is a 2 x 2 block, drawn here
    // rather than by the painter.
    const qreal dpr = p.device()->devicePixelRatioF();
    const int dw = std::max(1, qRound(target.width() * dpr));
    const int dh = std::max(1, qRound(target.height() * dpr));
    Fill(sw, sh, dw, dh);
    if (image_.devicePixelRatio() != dpr) image_.setDevicePixelRatio(dpr);
    p.drawImage(target.topLeft(), image_);
}

void ScreenView::Fill(int sw, int sh, int dw, int dh) {
    if (image_.width() != dw || image_.height() != dh)
        image_ = QImage(dw, dh, QImage::Format_RGB32);
    if (mappedW_ != sw || mappedH_ != sh || static_cast<int>(columns_.size()) != dw ||
        static_cast<int>(rows_.size()) != dh) {
        // The source pixel under each device pixel's centre.
        columns_.resize(static_cast<size_t>(dw));
        rows_.resize(static_cast<size_t>(dh));
        for (int x = 0; x < dw; ++x)
            columns_[x] = static_cast<int>((2 * int64_t{x} + 1) * sw / (2 * int64_t{dw}));
        for (int y = 0; y < dh; ++y)
            rows_[y] = static_cast<int>((2 * int64_t{y} + 1) * sh / (2 * int64_t{dh}));
        mappedW_ = sw;
        mappedH_ = sh;
    }
    const uint32_t* src = surface_.Pixels();
    const size_t srcStride = static_cast<size_t>(surface_.Width());
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const int repeat = dw % sw == 0 ? dw / sw : 0; // whole device pixels per picture pixel
    for (int y = 0; y < dh; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(bits + y * stride);
        if (y > 0 && rows_[y] == rows_[y - 1]) {
            std::memcpy(dst, bits + (y - 1) * stride, static_cast<size_t>(dw) * 4);
            continue;
        }
        const uint32_t* row = src + static_cast<size_t>(rows_[y]) * srcStride;
        if (repeat == 1) {
            for (int x = 0; x < dw; ++x)
                dst[x] = Rgb32(row[x]);
        } else if (repeat > 1) {
            for (int x = 0; x < sw; ++x) {
                const uint32_t c = Rgb32(row[x]);
                for (int k = 0; k < repeat; ++k)
                    *dst++ = c;
            }
        } else {
            for (int x = 0; x < dw; ++x)
                dst[x] = Rgb32(row[columns_[x]]);
        }
    }
}
