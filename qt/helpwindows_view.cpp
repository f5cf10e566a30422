// The key-help and About windows on Qt, laid out in pixels of the inner area.
#include <QFontDatabase>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>

#include "qt/bindings.h"
#include "qt/dialog_views.h"
#include "qt/qt_backend.h"
#include "frontend/helpwindows.h"

namespace {

// The design's "MS Sans Serif" is the desktop's own sans; its "Times New
// Roman" falls back to whatever serif face is installed.
QFont SansFont(double points, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont SerifFont(double points) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    return font;
}

// A place with no width or height gives a label sized to its text; any other place is filled
// exactly and its text wraps. The font and the binding come before that choice, because adjustSize
// measures the text and font the label has at that moment.
QLabel* TextLabel(QWidget* parent, Label& model, const QRect& place, const QFont& font,
                  const QColor& colour, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Window, Qt::black);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    BindLabel(label, model);
    if (place.isEmpty()) {
        label->move(place.topLeft());
        label->adjustSize(); // sized to its text
    } else {
        label->setGeometry(place);
        label->setWordWrap(true);
    }
    return label;
}

// The key-help window's left column ends where the right one begins, and
// its lines are 32 pixels apart.
constexpr int kLeftColumnWidth = 208 - 8 - 4;
constexpr int kLinePitch = 32;

// One line sized to its text, in a smaller type when it is too wide; when
// even that is, two lines of the column's width.
void FitLeftColumn(QLabel* label, QFont font) {
    label->setWordWrap(false);
    label->setFont(font);
    label->adjustSize();
    while (label->width() > kLeftColumnWidth && font.pointSizeF() > 9) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
        label->adjustSize();
    }
    if (label->width() <= kLeftColumnWidth) return;
    label->setWordWrap(true);
    for (;;) {
        const int height = label->heightForWidth(kLeftColumnWidth);
        if (height <= kLinePitch || font.pointSizeF() <= 6) {
            label->resize(kLeftColumnWidth, height);
            return;
        }
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
}

// The About banner: a joypad and the program's name on a night-blue band.
QPixmap Banner(int width, int height) {
    // A new QPixmap holds undefined pixels; the opaque gradient below covers all of them.
    QPixmap picture(width, height);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(16, 24, 72));
    sky.setColorAt(1, QColor(70, 12, 60));
    p.fillRect(picture.rect(), sky);
    p.setPen(QPen(QColor(230, 190, 60), 2));
    // A pen 2 wide reaches 1 pixel to either side of its path, so the inset of 1 puts the border's
    // outer side right on the picture's edge.
    p.drawRect(QRectF(1, 1, width - 2, height - 2));

    // Joypad: body, cross and two round buttons.
    const QRectF pad(14, 18, 78, 44);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(pad, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    // The two bars, 22 x 7 and 7 x 22, share one centre, 23 right of and 22.5 below the body's
    // corner; moving one means moving the other.
    p.drawRect(QRectF(pad.left() + 12, pad.top() + 19, 22, 7));
    p.drawRect(QRectF(pad.left() + 19.5, pad.top() + 11.5, 7, 22));
    p.setBrush(QColor(200, 30, 40));
    p.drawEllipse(QPointF(pad.left() + 52, pad.top() + 26), 5, 5);
    p.drawEllipse(QPointF(pad.left() + 66, pad.top() + 19), 5, 5);

    // The name, outlined, with a shadow.
    QFont title = SerifFont(28);
    title.setBold(true);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    // The name is built as a path and not drawn as text, so that it can be measured, scaled,
    // outlined and filled with a gradient.
    QPainterPath text;
    text.addText(0, 0, title, QStringLiteral("QUILLARO"));
    // Fitted into the band right of the joypad, baseline at y = 50.
    const QRectF box = text.boundingRect();
    // The name starts at x = 108 and keeps 10 pixels free on the right, which leaves 201 of 319. A
    // path 240 wide is scaled by 201 / 240, about 0.84; a narrower one keeps its size. This holds
    // the name inside the band whatever font stands in for the serif face.
    const double room = width - 108 - 10;
    const double scale = box.width() > room ? room / box.width() : 1.0;
    QTransform fit;
    // QTransform applies the later call first, so points are scaled and then moved. Taking off
    // box.left() * scale puts the leftmost edge of the outline at 108 even if the first glyph does
    // not start at 0.
    fit.translate(108 - box.left() * scale, 50);
    fit.scale(scale, scale);
    text = fit.map(text);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    // The shadow is painted before the name, which then covers all but the part that sticks out 3
    // pixels right and down.
    p.drawPath(text.translated(3, 3));
    // The path itself was mapped, not the painter, so these gradient ends are picture pixels and
    // do not shrink with the name.
    QLinearGradient gold(0, 22, 0, 52);
    gold.setColorAt(0, QColor(255, 240, 140));
    gold.setColorAt(1, QColor(230, 140, 20));
    p.setPen(QPen(QColor(60, 20, 0), 1.2));
    p.setBrush(gold);
    p.drawPath(text);

    p.setPen(QColor(190, 210, 255));
    p.setFont(SansFont(8, true));
    p.drawText(QRect(108, 56, width - 116, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("an NES emulator"));
    return picture;
}

class TeclasView : public FixedDialog {
  public:
    explicit TeclasView(TeclasWindow& m) : FixedDialog(m, kTeclasWidth, kTeclasHeight, Qt::black) {
        const QColor blue(0, 0, 255), red(255, 0, 0);
        const QFont heading = SerifFont(21.75), keys = SansFont(12, true);
        TextLabel(this, m.Label5, {24, 16, 113, 33}, heading, blue, "Label5");
        TextLabel(this, m.Label6, {240, 16, 177, 33}, heading, blue, "Label6");
        // Label1(i): the group's index order is not the screen's. Sized to
        // its text again whenever the keys change it, and kept left of the
        // emulator's column: a long key name takes a smaller type instead.
        const int rows[5] = {96, 128, 192, 160, 64};
        for (int i = 0; i < 5; ++i) {
            QLabel* label = TextLabel(this, m.Label1[i], {8, rows[i], 0, 0}, keys, red,
                                      QStringLiteral("Label1_%1").arg(i));
            FitLeftColumn(label, keys);
            QPointer<QLabel> guard(label);
            m.Label1[i].OnChange = [mirror = m.Label1[i].OnChange, guard, keys](Control& c) {
                mirror(c);
                if (guard) FitLeftColumn(guard, keys);
            };
        }
        TextLabel(this, m.Label2, {216, 64, 257, 33}, keys, red, "Label2");
        TextLabel(this, m.Label3, {216, 112, 273, 33}, keys, red, "Label3");
        TextLabel(this, m.Label4, {208, 168, 265, 25}, keys, red, "Label4");

        auto* button = new WrapButton(this);
        button->setObjectName("Boton_Aceptar");
        button->setFont(SansFont(8, false));
        button->setGeometry(8, 240, 429, 41);
        BindButton(button, m.Boton_Aceptar);
    }
};

class AcercaDeView : public FixedDialog {
  public:
    explicit AcercaDeView(AcercaDeWindow& m)
        : FixedDialog(m, kAcercaDeWidth, kAcercaDeHeight, Qt::black) {
        // Starting from the palette that FixedDialog has just set keeps the black background; a
        // fresh QPalette would lose it.
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(192, 192, 192));
        setPalette(pal);

        auto* banner = new QLabel(this);
        banner->setObjectName("Image1");
        banner->setGeometry(64, 16, 319, 81);
        // Drawn at exactly the label's size, since a QLabel does not scale its pixmap unless told
        // to; change both sizes together.
        banner->setPixmap(Banner(319, 81));
        BindPicture(banner, m.Image1);

        TextLabel(this, m.Label1, {16, 112, 409, 73}, SansFont(12, false), QColor(255, 0, 0),
                  "Label1");
        // The labels' numbers do not follow the screen: Label3, at y = 200, stands above Label2,
        // at 312.
        TextLabel(this, m.Label3, {8, 200, 425, 105}, SansFont(8.25, true), QColor(0, 0, 255),
                  "Label3");
        TextLabel(this, m.Label2, {16, 312, 409, 81}, SansFont(12, false), QColor(0, 255, 0),
                  "Label2");
        TextLabel(this, m.Label4, {8, 408, 417, 25}, SansFont(12, true), Qt::white, "Label4");

        auto* button = new WrapButton(this);
        button->setObjectName("Boton_Cerrar");
        button->setGeometry(160, 448, 109, 33);
        BindButton(button, m.Boton_Cerrar);
    }
};

} // namespace

// Assigning Load replaces any handler the two models had before. The factories ignore their Window
// argument and use the global models, because the views need the concrete window types to reach
// the labels and buttons.
void RegisterHelpWindowViews(QtBackend& backend) {
    Teclas.Load = [] { CentreOnMainWindow(Teclas); };
    AcercaDe.Load = [] { CentreOnMainWindow(AcercaDe); };
    backend.RegisterWindowView(Teclas, [](Window&) -> QWidget* { return new TeclasView(Teclas); });
    backend.RegisterWindowView(AcercaDe,
                               [](Window&) -> QWidget* { return new AcercaDeView(AcercaDe); });
}
