// The menus' keys in the real window: each runs its entry once per press,
// however the window system marks the presses that a held key repeats.
#include <QKeyEvent>
#include <QKeySequence>

#include <filesystem>
#include <string>

#include "frontend/mainwindow.h"
#include "main_fixture.h"
#include "qt/keys.h"

namespace {

struct RepeatStep {
    QEvent::Type type;
    int key;
    bool marked; // QKeyEvent::isAutoRepeat
    quint64 time;
    bool repeated;
};

// X11 sends a held key's repeats as a release and a press of one time stamp.
// Qt marks them when it finds the press queued behind the release; when the
// window thread was quicker than the server, neither is marked.
const RepeatStep kSteps[] = {
    {QEvent::KeyPress, Qt::Key_F12, false, 1000, false},  // pressed
    {QEvent::KeyRelease, Qt::Key_F12, true, 1660, false}, // a repeat Qt saw
    {QEvent::KeyPress, Qt::Key_F12, true, 1660, true},
    {QEvent::KeyRelease, Qt::Key_F12, false, 1700, false}, // one it missed
    {QEvent::KeyPress, Qt::Key_F12, false, 1700, true},
    {QEvent::KeyPress, Qt::Key_F12, false, 1700, false}, // no release before it
    {QEvent::KeyRelease, Qt::Key_F12, false, 1740, false}, // let go
    {QEvent::KeyPress, Qt::Key_F12, false, 1741, false},   // pressed again, a moment later
    {QEvent::KeyRelease, Qt::Key_F12, false, 1800, false},
    {QEvent::KeyPress, Qt::Key_F11, false, 1800, false}, // another key at that moment
    {QEvent::KeyRelease, Qt::Key_F11, false, 1900, false},
    {QEvent::KeyPress, Qt::Key_F11, true, 2000, true}, // marked: a repeat whatever came before
    {QEvent::ShortcutOverride, Qt::Key_F11, false, 1900, false}, // not a press
};

TEST(KeyRepeats, APressAtItsReleasesMomentIsARepeatAsAMarkedOneIs) {
    KeyRepeats repeats;
    int step = 0;
    for (const RepeatStep& s : kSteps) {
        SCOPED_TRACE(testing::Message() << "step " << step++);
        EXPECT_EQ(repeats.Repeated(s.type, s.key, s.marked, s.time), s.repeated);
    }
}

class CommandKeysTest : public MainWindowTest {
  protected:
    // A key event with a time stamp of the test's own, to the window as
    // the window system hands it over.
    void Send(QEvent::Type type, int key, bool marked, quint64 time) {
        QKeyEvent ev(type, key, Qt::NoModifier, QString(), marked);
        ev.setTimestamp(time);
        QCoreApplication::sendEvent(Handle(), &ev);
    }
    // Whether the window takes the key from Qt's shortcuts.
    bool Claimed(int key, Qt::KeyboardModifiers mods) {
        QKeyEvent ev(QEvent::ShortcutOverride, key, mods);
        ev.ignore();
        QCoreApplication::sendEvent(Handle(), &ev);
        return ev.isAccepted();
    }
    int Pictures() {
        namespace fs = std::filesystem;
        const std::string shots = folder.path().toStdString() + "/Pictures/Quillaro";
        if (!fs::is_directory(shots)) return 0;
        int n = 0;
        for (const auto& e : fs::directory_iterator(shots))
            n += e.is_regular_file();
        return n;
    }
};

TEST_F(CommandKeysTest, AHeldF12TakesOnePictureAlsoWhenItsRepeatsComeUnmarked) {
    Emu_SetupDisplay();
    Emu.Menu_Video_Screenshot.SetEnabled(true); // as a started cartridge leaves it
    Send(QEvent::KeyPress, Qt::Key_F12, false, 1000);
    EXPECT_EQ(Pictures(), 1);
    // Three seconds held at 25 repeats a second, every other one unmarked.
    for (int i = 0; i < 75; ++i) {
        const quint64 at = 1660 + 40 * static_cast<quint64>(i);
        const bool marked = i % 2 == 0;
        Send(QEvent::KeyRelease, Qt::Key_F12, marked, at);
        Send(QEvent::KeyPress, Qt::Key_F12, marked, at);
    }
    EXPECT_EQ(Pictures(), 1);
    Send(QEvent::KeyRelease, Qt::Key_F12, false, 5000);
    Send(QEvent::KeyPress, Qt::Key_F12, false, 5200);
    EXPECT_EQ(Pictures(), 2);
}

// The window claims every key of its menus from Qt's shortcuts, so that the
// model runs them; an entry with a key the model does not know would run by
// Qt's shortcut, where a missed repeat runs it again.
TEST_F(CommandKeysTest, EveryKeyOfTheMenusIsAKeyOfTheModel) {
    int keys = 0;
    for (QAction* action : window->actions()) {
        for (const QKeySequence& seq : action->shortcuts()) {
            const QKeyCombination combo = seq[0];
            Qt::KeyboardModifiers mods = combo.keyboardModifiers();
            // Qt's "Enter" is the keypad's.
            if (combo.key() == Qt::Key_Enter) mods |= Qt::KeypadModifier;
            SCOPED_TRACE(seq.toString().toStdString());
            EXPECT_TRUE(Emu_IsCommandKey(KeyCodeOf(combo.key(), mods), ShiftStateOf(mods)));
            EXPECT_TRUE(Claimed(combo.key(), mods));
            ++keys;
        }
    }
    // At least Ctrl+L, F9, F5, F7, 1 to 9, F11, Alt+Return, Alt+Enter, F12, F1.
    EXPECT_GE(keys, 18);
    // The menu bar's own keys and the joypad's stay Qt's.
    EXPECT_FALSE(Claimed(Qt::Key_M, Qt::AltModifier));
    EXPECT_FALSE(Claimed(Qt::Key_V, Qt::AltModifier));
    EXPECT_FALSE(Claimed(Qt::Key_Z, Qt::NoModifier));
    EXPECT_FALSE(Claimed(Qt::Key_Plus, Qt::NoModifier));
}

} // namespace
