/*
 * Supplies what the fixed-size dialogs share: a base widget that fills itself with one colour and
 * sorts Escape and Return between the focused button and the model, a routine that works out a
 * centred position, and a button that paints its caption wrapped. The main window's widget is
 * looked up through the current backend whenever it is needed, so a dialog built without one
 * simply has no parent. Centring only writes Left and Top into the model; no widget is moved here.
 */
#include "qt/dialog_views.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "frontend/mainwindow_layout.h"
#include "qt/qt_backend.h"

namespace {

QWidget* MainWindowWidget() {
    QtBackend* backend = CurrentQtBackend();
    return backend ? backend->WidgetOf(Emu) : nullptr;
}

} // namespace

// CustomizeWindowHint drops the default title-bar set, so only the hints listed after it ask for a
// title, a system menu and a close button.
FixedDialog::FixedDialog(Window& model, int width, int height, const QColor& background)
    : QWidget(MainWindowWidget(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setFixedSize(width, height);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
}

void FixedDialog::keyPressEvent(QKeyEvent* ev) {
    // As a dialog takes them: Escape alone, Return alone or Enter on the keypad.
    const Qt::KeyboardModifiers mods = ev->modifiers();
    const bool escape = ev->key() == Qt::Key_Escape && mods == Qt::NoModifier;
    const bool enter = (ev->key() == Qt::Key_Return && mods == Qt::NoModifier) ||
                       (ev->key() == Qt::Key_Enter &&
                        (mods == Qt::NoModifier || mods == Qt::KeypadModifier));
    if ((!escape && !enter) || !model_.DialogKeyDown) {
        QWidget::keyPressEvent(ev);
        return;
    }
    ev->accept();
    if (enter) {
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        // The click stands in for the model's Return, so one press never does both. A disabled or
        // hidden button, or a focus widget that is no button, falls through to the handler.
        if (button && isAncestorOf(button) && button->isEnabled() && button->isVisible()) {
            button->click();
            return;
        }
    }
    model_.DialogKeyDown(escape ? DialogKey::Escape : DialogKey::Return);
}

void CentreOnMainWindow(Window& model) {
    QWidget* main = MainWindowWidget();
    if (!main || !main->isVisible()) return; // the backend centres it on the screen
    // model.Width and Height are the outer size the backend has worked out.
    const QRect frame = main->frameGeometry();
    // QRect::center() rounds down, hence the 1: a frame at 100 that is 800 wide has its centre at
    // 499, and a model 300 wide gets 499 + 1 - 150 = 350, leaving 250 pixels on both sides.
    int left = frame.center().x() + 1 - model.Width / 2;
    int top = frame.center().y() + 1 - model.Height / 2;
    if (QScreen* screen = main->screen()) {
        const QRect area = screen->availableGeometry();
        // For a window wider than the screen the upper bound would fall below the lower one, which
        // std::clamp does not allow; the max makes them equal, so the left edge stays in view.
        left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - model.Width));
        top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - model.Height));
    }
    model.Left = left;
    model.Top = top;
}

void WrapButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The style must draw the button without its text, or the caption would appear twice.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The whole face but the bevel: the style's content margins leave too
    // little room for three lines in the design's heights.
    const QRect area = rect().adjusted(3, 1, -3, -1);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}
