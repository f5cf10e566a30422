// The Configure Keys window on Qt: its layout, and keys pressed on it going
// to the model before its buttons take them.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "frontend/input/keyconfig.h"
#include "qt/keyconfig_view.h"
#include "settings/ini.h"
#include "views_fixture.h"

namespace {

// Starts each test with the default keys and the Configure Keys window on screen. The key map is
// global, so it is reset before and after: a key one test assigns must not reach the next.
class ConfigKeysViewTest : public ViewsTest {
  protected:
    void SetUp() override {
        ViewsTest::SetUp();
        KeyMap_SetDefaults();
        RegisterConfigKeysView(*backend);
        backend->Show(ConfigKeys);
        window = backend->WidgetOf(ConfigKeys);
        ASSERT_NE(window, nullptr);
        // Key() below sends to the native window handle, which must exist by then.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        KeyMap_SetDefaults();
        ViewsTest::TearDown();
    }
    // Builds the object name from kind and bit, so "KeyBox" and 4 find "KeyBox_4". A name no child
    // has gives null.
    QPushButton* Box(const char* kind, int bit) {
        return window->findChild<QPushButton*>(QStringLiteral("%1_%2").arg(kind).arg(bit));
    }
    // Sends the key in at the window system's level, so Qt picks the receiver by focus and
    // shortcuts as for a real key. That is what shows whether the window gets Tab and Space before
    // its buttons.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, mods);
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, mods);
    }
    QString Note() { return window->findChild<QLabel*>("Note")->text(); }

    QWidget* window = nullptr;
};

TEST_F(ConfigKeysViewTest, EveryControlInsideTheWindowAndNoneOverAnother) {
    EXPECT_EQ(window->size(), QSize(kConfigKeysWidth, kConfigKeysHeight));
    EXPECT_EQ(window->windowTitle(), "Configure Keys");
    std::vector<QWidget*> controls;
    // A child that is a window of its own has its own place on the screen and would upset the
    // geometry checks.
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow()) controls.push_back(w);
    // 2 + 24 + 3 makes 29 controls.
    EXPECT_EQ(controls.size(), 2u + 8u * 3u + 3u); // headings, rows, note, two buttons
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(window->rect().contains(controls[i]->geometry()))
            << controls[i]->objectName().toStdString();
        // Starting at i + 1 compares each pair once and no control with itself.
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and "
                << controls[j]->objectName().toStdString();
    }
    EXPECT_EQ(Box("KeyBox", 4)->text(), "Up");
    EXPECT_EQ(Box("PadBox", 1)->text(), "B or X");
    EXPECT_EQ(window->findChild<QLabel*>("ButtonName_2")->text(), "Select");
    // The longest pad caption the defaults give fits its box.
    QPushButton* widest = Box("PadBox", 7);
    // The text must leave at least 12 pixels of the box's width free.
    EXPECT_LE(widest->fontMetrics().horizontalAdvance(widest->text()) + 12, widest->width());
}

TEST_F(ConfigKeysViewTest, AClickThenAKeyOnTheWindow) {
    QTest::mouseClick(Box("KeyBox", 0), Qt::LeftButton);
    EXPECT_EQ(Box("KeyBox", 0)->text(), "Press a key...");
    // Tab and Space are taken by the wait, not by the buttons' focus.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Note(), "Tab is the program's own: it runs the machine fast while it is held.");
    // A refused key doesn't end the wait, so the Space sent next is still taken as the choice.
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Key);
    Key(Qt::Key_Space);
    EXPECT_EQ(KeyMap[0], 32);
    EXPECT_EQ(Box("KeyBox", 0)->text(), "Space");
    EXPECT_EQ(Note(), "Space plays A.");
    // The setting is written as soon as the key is chosen, by its name and not its code 32.
    EXPECT_EQ(Ini_Read("Joypad", "KeyA"), "Space");

    QTest::mouseClick(Box("KeyBox", 1), Qt::LeftButton);
    Key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Note(), "Ctrl+L is the program's own: it opens the ROM browser.");
    // Esc during a wait just cancels it: button B keeps X and the window stays open.
    Key(Qt::Key_Escape);
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Nothing);
    EXPECT_EQ(KeyMap[1], 'X');
    EXPECT_TRUE(window->isVisible());

    // Undoes the Space given to A above, so the whole map must equal the defaults again.
    QTest::mouseClick(window->findChild<QPushButton*>("Boton_Defaults"), Qt::LeftButton);
    EXPECT_EQ(Box("KeyBox", 0)->text(), "Z");
    EXPECT_TRUE(KeyMap_IsDefault());
    // Esc with no wait on closes the window.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(ConfigKeys.Visible);
}

// In a wait: the keypad's 9 (the last slot key), Ctrl alone and Shift+Esc
// are refused each with its reason, and the wait goes on for another key;
// Esc alone then ends it. Shift+Esc with no wait on leaves the window open.
TEST_F(ConfigKeysViewTest, KeypadNineCtrlAloneAndShiftEscAreRefusedDuringAWait) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* note;
    };
    const Case cases[] = {
        {Qt::Key_9, Qt::KeypadModifier, "Num 9 is the program's own: it chooses a state slot."},
        {Qt::Key_Control, Qt::ControlModifier,
         "Ctrl plays no button: while Shift, Ctrl or Alt is held, no key plays one."},
        {Qt::Key_Shift, Qt::NoModifier,
         "Shift plays no button: while Shift, Ctrl or Alt is held, no key plays one."},
        {Qt::Key_Escape, Qt::ShiftModifier,
         "Press the key alone: a key held with Shift, Ctrl or Alt plays no button."},
    };
    QTest::mouseClick(Box("KeyBox", 6), Qt::LeftButton);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Key(c.key, c.mods);
        EXPECT_EQ(Note(), c.note);
        EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Key);
        EXPECT_EQ(Box("KeyBox", 6)->text(), "Press a key...");
        EXPECT_EQ(KeyMap[6], 37);
        EXPECT_TRUE(window->isVisible());
    }
    Key(Qt::Key_Escape);
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Nothing);
    EXPECT_EQ(Box("KeyBox", 6)->text(), "Left");
    Key(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Ini_Read("Joypad", "KeyLeft").empty());
}

} // namespace
