#include "qt/debugger_view.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <cmath>

#include "qt/bindings.h"
#include "qt/qt_backend.h"

namespace {

constexpr int kDisaTop = 64;
constexpr int kDocumentMargin = 2;

// The desktop's fixed-pitch font at 9 points, made smaller only where that
// font's lines are too tall for the box to show all of them (some fixed fonts
// have a much larger line height than others at the same size).
QFont FixedFontShowing(const QPlainTextEdit& box, int lines) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    const int room = box.height() - 2 * box.frameWidth() - 2 * kDocumentMargin;
    auto tooTall = [&] { return lines * std::ceil(QFontMetricsF(font).height()) > room; };
    for (int px = QFontInfo(font).pixelSize(); px > 6 && tooTall(); --px)
        font.setPixelSize(px - 1);
    return font;
}

QPlainTextEdit* TextBoxAt(QWidget* parent, TextBox& model, const QRect& place, const char* name,
                          int lines) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    box->setFont(FixedFontShowing(*box, lines));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(kDocumentMargin);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    BindTextBox(box, model);
    return box;
}

} // namespace

MarkRows DisaMarkRows(const QWidget& disa) {
    // Each line of a plain-text box is ascent + descent high, rounded up to
    // whole pixels, stacked from the document margin inside the frame.
    const auto& box = static_cast<const QPlainTextEdit&>(disa);
    const int line = static_cast<int>(std::ceil(QFontMetricsF(box.font()).height()));
    const int top = box.y() + box.frameWidth() + kDocumentMargin + 3 * line;
    return {top - 1, top + line};
}

DebuggerView::DebuggerView(DebuggerWindow& model) {
    // Resizable; the controls keep their places.
    resize(258, 215);
    TextBoxAt(this, model.Registros, {40, 4, 177, 53}, "Registros", 3);
    QPlainTextEdit* disa = TextBoxAt(this, model.Disa, {4, kDisaTop, 253, 109}, "Disa", 7);

    const MarkRows rows = DisaMarkRows(*disa);
    for (int y : {rows.top, rows.bottom}) {
        auto* mark = new QWidget(this);
        mark->setObjectName("Picture1");
        mark->setGeometry(4, y, 253, 1);
        mark->setAutoFillBackground(true);
        QPalette pal = mark->palette();
        pal.setColor(QPalette::Window, QColor(255, 0, 0));
        mark->setPalette(pal);
        mark->raise();
    }

    const QRect places[4] = {
        {4, 184, 61, 25}, {68, 184, 61, 25}, {132, 184, 61, 25}, {196, 184, 57, 25}};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Boton_Paso%1").arg(i));
        button->setGeometry(places[i]);
        BindButton(button, model.Boton_Paso[i]);
    }
}

void RegisterDebuggerView(QtBackend& backend) {
    backend.RegisterWindowView(Debugger,
                               [](Window&) -> QWidget* { return new DebuggerView(Debugger); });
}
