/*
 * Gives dialogs a fixed size and a first position centred over the main window, and push buttons a
 * caption that wraps. A FixedDialog takes the main window's widget as its parent when constructed
 * and reads the position from it when first shown; with no backend there is no parent to centre
 * on.
 */
#include "platform/qt/dialog_views.h"

#include <QGuiApplication>
#include <algorithm>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "frontend/mainwindow.h"
#include "platform/qt/qt_backend.h"

namespace {

QWidget* MainWindowWidget() {
    QtBackend* backend = CurrentQtBackend();
    return backend ? backend->WidgetOf(Emu) : nullptr;
}

}  // namespace

FixedDialog::FixedDialog(int width, int height, const QColor& background)
    : QWidget(MainWindowWidget(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setFixedSize(width, height);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
}

void FixedDialog::showEvent(QShowEvent* ev) {
    QWidget::showEvent(ev);
    if (placed_) return;  // later showings keep the place the user left it at
    // Set before the owner is checked, so a first showing without a visible owner also counts and
    // later ones do not centre.
    placed_ = true;
    QWidget* owner = parentWidget();
    if (!owner || !owner->isVisible()) return;  // the backend has centred it on the screen
    // The outer frame's size, with the decorations of the main window where
    // this one's are not known yet.
    const QRect ownerFrame = owner->frameGeometry();
    const QSize margins = ownerFrame.size() - owner->geometry().size();
    // Takes the larger of the two in each direction: a 300 x 200 dialog whose frame is not known
    // yet, under an owner with margins of 2 x 30, counts as 302 x 230.
    const QSize outer = frameGeometry().size().expandedTo(size() + margins);
    QPoint topLeft = ownerFrame.center() - QPoint(outer.width() / 2, outer.height() / 2);
    if (QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a dialog wider than the screen area then starts at its left edge.
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - outer.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - outer.height())));
    }
    move(topLeft);
}

void WrapButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The style would otherwise draw the caption too, unwrapped, beneath the wrapped text painted
    // below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}
