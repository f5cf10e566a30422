#include "qt/screen_view.h"

#include <QPainter>
#include <algorithm>

ScreenView::ScreenView(const Surface& surface, int border, QWidget* parent)
    : QFrame(parent), surface_(surface) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(border);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScreenView::paintEvent(QPaintEvent* ev) {
    QFrame::paintEvent(ev);
    const QRect content = contentsRect();
    const int w = std::min(content.width(), surface_.Width());
    const int h = std::min(content.height(), surface_.Height());
    QPainter p(this);
    if (w > 0 && h > 0) {
        if (image_.width() != w || image_.height() != h)
            image_ = QImage(w, h, QImage::Format_RGB32);
        // A packed colour is 0x00BBGGRR (red + 256 green + 65536 blue) and
        // RGB32 wants 0xffRRGGBB: shifted up a byte, the colour's bytes
        // reversed are exactly that. Wrapping the buffer as RGBX8888 instead
        // would make the painter convert a temporary copy at every frame.
        const uint32_t* src = surface_.Pixels();
        uchar* bits = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        for (int y = 0; y < h; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(bits + y * stride);
            const uint32_t* row = src + static_cast<size_t>(y) * surface_.Width();
            for (int x = 0; x < w; ++x)
                dst[x] = 0xff000000u | __builtin_bswap32(row[x] << 8);
        }
        p.drawImage(content.topLeft(), image_);
    }
    if (w < content.width())
        p.fillRect(content.left() + w, content.top(), content.width() - w, content.height(),
                   Qt::black);
    if (h < content.height())
        p.fillRect(content.left(), content.top() + h, std::max(w, 0), content.height() - h,
                   Qt::black);
}
