/*
 * Draws the program's small pictures with QPainter and gathers the window icon from image files in
 * the Qt resources. The drawing functions fill a new pixmap with an opaque colour, paint
 * antialiased shapes over it and return it, keeping nothing between calls. The joypad helper works
 * in units of its own, so its caller must place and scale the painter first.
 */
#include "qt/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

QPixmap StatusIconPixmap(StatusIconKind kind) {
    QPixmap pix(19, 19);
    pix.fill(Qt::black);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (kind) {
    case StatusIconKind::Stop:
        p.setBrush(QColor(220, 40, 40));
        p.drawRoundedRect(QRectF(4, 4, 11, 11), 1.5, 1.5);
        break;
    case StatusIconKind::Load: {
        // An hourglass: setting up.
        p.setBrush(QColor(240, 200, 40));
        // The outline passes the waist at (9.5, 9.5) twice, which gives two triangles meeting in
        // the middle of the 19-pixel square.
        const QPolygonF glass({{4, 3}, {15, 3}, {9.5, 9.5}, {15, 16}, {4, 16}, {9.5, 9.5}});
        p.drawPolygon(glass);
        break;
    }
    case StatusIconKind::Pause:
        p.setBrush(QColor(240, 200, 40));
        // The bars span 5 to 8.5 and 10.5 to 14, even about the middle at 9.5.
        p.drawRect(QRectF(5, 4, 3.5, 11));
        p.drawRect(QRectF(10.5, 4, 3.5, 11));
        break;
    case StatusIconKind::Play:
        p.setBrush(QColor(0, 230, 0));
        p.drawPolygon(QPolygonF({{5, 3.5}, {15.5, 9.5}, {5, 15.5}}));
        break;
    }
    return pix;
}

namespace {

// A joypad in a 32 x 32 square: body, cross, two buttons.
void DrawJoypad(QPainter& p, const QColor& body, const QColor& edge, const QColor& cross,
                const QColor& buttons) {
    p.setPen(QPen(edge, 1.2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 8.5, 29, 15), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(cross);
    // Both bars of the cross are centred on (9.5, 16), halfway down the body.
    p.drawRect(QRectF(5, 14.5, 9, 3));
    p.drawRect(QRectF(8, 11.5, 3, 9));
    p.setBrush(buttons);
    p.drawEllipse(QPointF(21, 18), 2.3, 2.3);
    p.drawEllipse(QPointF(26.5, 15), 2.3, 2.3);
}

} // namespace

// The same pictures as the launcher's (packaging/icons, drawn by
// packaging/make-icon.py), so that the window and the menu entry match.
QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 64, 128})
        icon.addFile(QStringLiteral(":/quillaro/icons/quillaro-%1.png").arg(size),
                     QSize(size, size));
    return icon;
}

QPixmap BackgroundPixmap(int width, int height) {
    QPixmap pix(width, height);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = 3.5;
    p.save();
    // Unit (16, 24) lands on the picture's centre, so the body, which ends at 23.5, sits just
    // above it. With a height of 240 the offset is 120 - 84 = 36, the body ends near 118 and the
    // name starts at 128.
    p.translate(width / 2.0 - 16 * scale, height / 2.0 - 24 * scale);
    p.scale(scale, scale);
    DrawJoypad(p, QColor(242, 242, 246), QColor(222, 222, 228), QColor(226, 226, 232),
               QColor(246, 222, 224));
    // Back to plain pixels, or the name would be moved and enlarged along with the joypad.
    p.restore();
    QFont font = p.font();
    font.setPointSize(16);
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 130);
    p.setFont(font);
    p.setPen(QColor(215, 215, 222));
    p.drawText(QRect(0, height / 2 + 8, width, 30), Qt::AlignHCenter | Qt::AlignTop, "QUILLARO");
    return pix;
}
