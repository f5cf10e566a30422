// Mirroring model controls into widgets (qt/bindings.h).
#include "qt/bindings.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace {
template <class W, class M, class F> void Mirror(W* widget, M& model, F apply) {
    QPointer<W> guard(widget);
    apply(widget, model);
    model.OnChange = [guard, apply](Control& c) {
        if (guard) apply(guard.data(), static_cast<M&>(c));
    };
}
} // namespace

void BindLabel(QLabel* widget, Label& model) {
    widget->setTextFormat(Qt::PlainText);
    Mirror(widget, model, [](QLabel* w, Label& m) {
        // A caption's "&&" stands for one ampersand, as in menus and buttons.
        w->setText(ToQt(m.Caption()).replace(QStringLiteral("&&"), QStringLiteral("&")));
        w->setVisible(m.Visible());
    });
}

void BindPicture(QWidget* widget, Picture& model) {
    Mirror(widget, model, [](QWidget* w, Picture& m) { w->setVisible(m.Visible()); });
}

void BindButton(QAbstractButton* widget, Button& model) {
    Mirror(widget, model, [](QAbstractButton* w, Button& m) { w->setText(ToQt(m.Caption())); });
    QObject::connect(widget, &QAbstractButton::clicked, widget, [&model] {
        if (model.Click) model.Click();
    });
}

void BindCheckBox(QCheckBox* widget, CheckBox& model) {
    Mirror(widget, model, [](QCheckBox* w, CheckBox& m) {
        w->setText(ToQt(m.Caption()));
        w->setChecked(m.Value());
        w->setVisible(m.Visible());
    });
    QObject::connect(widget, &QAbstractButton::clicked, widget, [&model](bool on) {
        if (model.Value() != on) model.SetValue(on);
    });
}

void BindTextBox(QPlainTextEdit* widget, TextBox& model) {
    widget->setReadOnly(true);
    Mirror(widget, model, [](QPlainTextEdit* w, TextBox& m) {
        // The model's lines end in CR LF, which would break each line twice here.
        QString text = ToQt(m.Text());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (w->toPlainText() != text) w->setPlainText(text);
    });
}

void BindMenuEntry(QAction* action, MenuEntry& model) {
    action->setSeparator(model.Caption() == "-");
    if (!model.Shortcut().empty()) {
        QList<QKeySequence> keys{QKeySequence::fromString(ToQt(model.Shortcut()))};
        for (const std::string& other : model.OtherShortcuts())
            keys << QKeySequence::fromString(ToQt(other));
        action->setShortcuts(keys);
    }
    auto apply = [](QAction* a, MenuEntry& m) {
        if (!a->isSeparator()) a->setText(ToQt(m.Caption()));
        // An empty tip shows the text, as an action without one does.
        a->setToolTip(ToQt(m.Tip()));
        a->setEnabled(m.Enabled());
        a->setVisible(m.Visible());
        // Only a checked entry shows a mark: an unchecked checkable action
        // would show an empty box in some styles.
        a->setCheckable(m.Checked());
        a->setChecked(m.Checked());
    };
    Mirror(action, model, apply);
    QPointer<QAction> guard(action);
    QObject::connect(action, &QAction::triggered, action, [guard, apply, &model] {
        // Triggering toggles a checkable action by itself; the entry's
        // command alone decides the mark.
        if (guard) apply(guard.data(), model);
        if (model.Click) model.Click();
    });
}

void BindWindowCaption(QWidget* widget, Window& model) {
    Mirror(widget, model, [](QWidget* w, Window& m) { w->setWindowTitle(ToQt(m.Caption())); });
}
