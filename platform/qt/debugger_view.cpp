/*
 * Builds the debugger window over a DebuggerWindow model: two text boxes and four buttons bound to
 * it, and two red lines that bracket the fourth text row of the lower box. That box must be placed
 * and given its font first, because the lines' positions are computed from both.
 */
#include "platform/qt/debugger_view.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <cmath>

#include "platform/qt/qt_backend.h"

namespace {

constexpr int kDisaTop = 64;
constexpr int kDocumentMargin = 2;

QPlainTextEdit* TextBoxAt(QWidget* parent, TextBox& model, const QRect& place, const char* name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    box->setFont(font);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // DisaMarkRows adds this same constant to find the text rows, so a margin changed here alone
    // would shift the text away from the red lines.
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
    TextBoxAt(this, model.Registros, {40, 4, 177, 53}, "Registros");
    QPlainTextEdit* disa = TextBoxAt(this, model.Disa, {4, kDisaTop, 253, 109}, "Disa");

    const MarkRows rows = DisaMarkRows(*disa);
    for (int y : {rows.top, rows.bottom}) {
        auto* mark = new QWidget(this);
        mark->setObjectName("Picture1");
        mark->setGeometry(4, y, 253, 1);
        // A plain child widget fills no background unless asked, so without this the red would not
        // show.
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
