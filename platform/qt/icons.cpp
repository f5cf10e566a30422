/*
 * Paints the status and window icons from vector shapes in code, so no image files are loaded.
 * Each shape is given in fractional coordinates and smoothed by antialiasing.
 */
#include "platform/qt/icons.h"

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
        // The outline passes through the centre (9.5, 9.5) twice, which makes two triangles
        // meeting at their tips.
        const QPolygonF glass({{4, 3}, {15, 3}, {9.5, 9.5}, {15, 16}, {4, 16}, {9.5, 9.5}});
        p.drawPolygon(glass);
        break;
    }
    case StatusIconKind::Pause:
        p.setBrush(QColor(240, 200, 40));
        // The bars span 5 to 8.5 and 10.5 to 14, leaving a gap of 2 centred on 9.5, the middle of
        // the 19-pixel picture.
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

QIcon AppIcon() {
    // A joypad: grey body, black cross, two red buttons.
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pix(size, size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // All shapes below use a 32-unit grid: at size 16 the factor is 0.5, so the 1.2 outline
        // becomes 0.6 pixels wide.
        p.scale(size / 32.0, size / 32.0);
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(QColor(200, 200, 205));
        p.drawRoundedRect(QRectF(1.5, 8.5, 29, 15), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawRect(QRectF(5, 14.5, 9, 3));
        p.drawRect(QRectF(8, 11.5, 3, 9));
        p.setBrush(QColor(200, 30, 40));
        p.drawEllipse(QPointF(21, 18), 2.3, 2.3);
        p.drawEllipse(QPointF(26.5, 15), 2.3, 2.3);
        icon.addPixmap(pix);
    }
    return icon;
}
