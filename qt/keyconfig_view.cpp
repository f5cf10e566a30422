/*
 * Builds the Configure Keys dialog and feeds its input to the model. The constructor binds labels
 * and buttons to the model, so later changes of text need no code here. Key presses arrive through
 * an event filter on the native window and pad inputs through a timer; the model's WaitingFor
 * decides whether either is passed on.
 */
#include "qt/keyconfig_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "frontend/input/keyconfig.h"
#include "qt/bindings.h"
#include "qt/dialog_views.h"
#include "qt/gamepad.h"
#include "qt/keys.h"
#include "qt/qt_backend.h"

namespace {

constexpr int kRowTop = 32;
// Boxes are 24 high, which leaves 4 pixels between rows.
constexpr int kRowHeight = 28;

class ConfigKeysView : public FixedDialog {
  public:
    explicit ConfigKeysView(ConfigKeysWindow& m)
        : FixedDialog(m, kConfigKeysWidth, kConfigKeysHeight,
                      QApplication::palette().color(QPalette::Window)),
          model_(m) {
        Heading(m.KeyHeading, 88, "KeyHeading");
        Heading(m.PadHeading, 196, "PadHeading");
        for (int b = 0; b < kJoypadButtons; ++b) {
            const int y = kRowTop + b * kRowHeight;
            auto* name = new QLabel(this);
            name->setObjectName(QStringLiteral("ButtonName_%1").arg(b));
            name->setGeometry(12, y, 70, 24);
            name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            BindLabel(name, m.ButtonName[b]);
            Box(m.KeyBox[b], {88, y, 100, 24}, QStringLiteral("KeyBox_%1").arg(b));
            Box(m.PadBox[b], {196, y, 194, 24}, QStringLiteral("PadBox_%1").arg(b));
        }
        auto* note = new QLabel(this);
        note->setObjectName("Note");
        // Below eight rows: the note starts at 32 + 8 * 28 + 4 = 260 and ends at 300, two pixels
        // above the buttons at 336 - 34 = 302.
        note->setGeometry(12, kRowTop + 8 * kRowHeight + 4, kConfigKeysWidth - 24, 40);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        BindLabel(note, m.Note);
        const int bottom = kConfigKeysHeight - 34;
        Box(m.Boton_Defaults, {12, bottom, 100, 26}, "Boton_Defaults");
        Box(m.Boton_Close, {kConfigKeysWidth - 112, bottom, 100, 26}, "Boton_Close");

        QtBackend* backend = CurrentQtBackend();
        Gamepads* pads = backend ? backend->Pads() : nullptr;
        // Set once per view; true as soon as SDL's controller layer has started, even with no pad
        // plugged in.
        model_.PadsReadable = pads && pads->Started();
        auto* poll = new QTimer(this);
        poll->setInterval(kConfigKeysPadPollMs);
        connect(poll, &QTimer::timeout, this, [this] { PollPads(); });
        poll->start();

        // Key events reach this window's QWindow before the focused button.
        create();
        // windowHandle() is null until create() has made the native window, so the filter cannot
        // go in earlier.
        windowHandle()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj != windowHandle() || ev->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(ev);
        const bool waiting = model_.WaitingFor != ConfigKeysWindow::Waiting::Nothing;
        const int16_t code = KeyCodeOf(key->key(), key->modifiers());
        // While nothing waits, the buttons keep their keys (Space, Tab);
        // only Esc is the window's.
        if (!waiting && !(code == kKeyEscape && ShiftStateOf(key->modifiers()) == 0)) return false;
        // A key held down repeats its press: the first one counted.
        if (!key->isAutoRepeat()) ConfigKeys_KeyDown(code, ShiftStateOf(key->modifiers()));
        // Swallowed, repeats included, so that Space pressed during a wait does not also click the
        // focused button.
        return true;
    }

  private:
    void Heading(Label& model, int x, const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setGeometry(x, 8, 100, 20);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        BindLabel(label, model);
    }

    void Box(Button& model, const QRect& place, const QString& name) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        button->setGeometry(place);
        button->setAutoDefault(false);
        BindButton(button, model);
    }

    void PollPads() {
        if (model_.WaitingFor != ConfigKeysWindow::Waiting::Pad) return;
        QtBackend* backend = CurrentQtBackend();
        Gamepads* pads = backend ? backend->Pads() : nullptr;
        if (!pads) return;
        // Poll comes first because Inputs() holds only what the last poll found. The joined inputs
        // of the open pads go on at every tick of the wait, zero included.
        pads->Poll();
        ConfigKeys_PadInputs(pads->Inputs());
    }

    // The base class keeps the model as a plain Window; this reference reaches WaitingFor and
    // PadsReadable. The model must outlive the view.
    ConfigKeysWindow& model_;
};

} // namespace

void RegisterConfigKeysView(QtBackend& backend) {
    ConfigKeys.Load = [] {
        ConfigKeys_Load();
        CentreOnMainWindow(ConfigKeys);
    };
    // ConfigKeys_Load runs from both Load and Activate, so it must bear being run again; only Load
    // centres the window.
    ConfigKeys.Activate = ConfigKeys_Load;
    backend.RegisterWindowView(
        ConfigKeys, [](Window&) -> QWidget* { return new ConfigKeysView(ConfigKeys); },
        ConfigKeys_Unload);
}
