/*
 * Paints a Surface unscaled inside a sunken frame, cropping what does not fit and filling what is
 * left over with black. The QImage wraps the surface's own pixel memory instead of copying it, so
 * that memory must stay valid while the image is used.
 */
#include "platform/qt/screen_view.h"

#include <QPainter>
#include <bit>

// A packed colour is red + 256 * green + 65536 * blue, so on a little-endian
// machine its bytes in memory run R, G, B, 0: the layout of RGBX8888, which
// ignores the fourth byte.
static_assert(std::endian::native == std::endian::little,
              "the screen is painted from the packed colours' memory layout");

ScreenView::ScreenView(const Surface& surface, int border, QWidget* parent)
    : QFrame(parent), surface_(surface) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(border);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScreenView::paintEvent(QPaintEvent* ev) {
    QFrame::paintEvent(ev);
    const auto* bits = reinterpret_cast<const uchar*>(surface_.Pixels());
    // New colours at the same address need no new wrapper; only a moved or resized pixel buffer
    // does.
    if (image_.constBits() != bits || image_.width() != surface_.Width() ||
        image_.height() != surface_.Height()) {
        image_ = QImage(bits, surface_.Width(), surface_.Height(),
                        static_cast<qsizetype>(surface_.Width()) * 4, QImage::Format_RGBX8888);
    }
    const QRect content = contentsRect();
    QPainter p(this);
    p.setClipRect(content);
    const QRect shown(0, 0, std::min(content.width(), surface_.Width()),
                      std::min(content.height(), surface_.Height()));
    if (!image_.isNull()) p.drawImage(content.topLeft(), image_, shown);
    if (shown.width() < content.width())
        p.fillRect(content.left() + shown.width(), content.top(), content.width() - shown.width(),
                   content.height(), Qt::black);
    // Only as wide as the picture, since the right strip already has full height: a 160 x 144
    // surface in a 200 x 150 area leaves strips of 40 x 150 and 160 x 6.
    if (shown.height() < content.height())
        p.fillRect(content.left(), content.top() + shown.height(), shown.width(),
                   content.height() - shown.height(), Qt::black);
}
