/*
 * Checks the key-help and About windows as Qt shows them: their texts against the models, the keys
 * they name against the keyboard handlers, the keys that close them, and the fit of the joypad
 * lines after a change of keys. A test shows a window through the backend, gets its widget from
 * WidgetOf and finds the children by object name. Modal shows block until the window is hidden, so
 * the key press and a fallback that hides the window are put on timers before ShowModal is called.
 * Pad_Buttons, FrameSkip and KeyMap are shared by the whole program, so the tests set them to
 * known values around their checks.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>

#include "frontend/helpwindows.h"
#include "frontend/input/keymap.h"
#include "frontend/mainwindow.h"
#include "frontend/run_flags.h"
#include "ppu/io.h"
#include "qt/keys.h"
#include "views_fixture.h"

namespace {

using HelpViewsTest = ViewsTest;

// A missing label gives an empty string, so the caller's comparison fails instead of a null
// pointer being read.
QString LabelText(QWidget* window, const QString& name) {
    auto* label = window->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// Every key the key-help window names does what it says when the keyboard
// handlers receive it the way the main window hands them over.
TEST_F(HelpViewsTest, KeyHelpNamesTheKeysTheKeyboardHandles) {
    backend->Show(Teclas);
    QWidget* w = backend->WidgetOf(Teclas);
    ASSERT_NE(w, nullptr);

    // Keys and bits are paired by position, so the arrows must stand in the order of bits 4 to 7:
    // Up, Down, Left, Right.
    const std::map<QString, std::vector<Qt::Key>> keysByName = {
        {"Z", {Qt::Key_Z}},
        {"X", {Qt::Key_X}},
        {"A", {Qt::Key_A}},
        {"S", {Qt::Key_S}},
        {"Arrows", {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}}};
    // Bit of Pad_Buttons: A, B, Select, Start, Up, Down, Left, Right.
    const std::map<QString, std::vector<int>> bitsByButton = {{"Button A", {0}},
                                                              {"Button B", {1}},
                                                              {"Select", {2}},
                                                              {"Start", {3}},
                                                              {"D-Pad", {4, 5, 6, 7}}};

    int covered = 0;
    for (int i = 0; i < 5; ++i) {
        const QString text = LabelText(w, QStringLiteral("Label1_%1").arg(i));
        SCOPED_TRACE(text.toStdString());
        // "Arrows = D-Pad" gives "Arrows" and "D-Pad", one key into each map. A label worded in
        // any other way stops the test here.
        const QStringList parts = text.split(" = ");
        ASSERT_EQ(parts.size(), 2);
        ASSERT_TRUE(keysByName.count(parts[0]));
        ASSERT_TRUE(bitsByButton.count(parts[1]));
        const auto& keys = keysByName.at(parts[0]);
        const auto& bits = bitsByButton.at(parts[1]);
        ASSERT_EQ(keys.size(), bits.size());
        int expected = 0, pressed = 0;
        for (size_t k = 0; k < keys.size(); ++k) {
            // Starting from 0 shows what this key alone sets, and the release must take it all
            // back. For the arrows the loop gathers 0x10, 0x20, 0x40 and 0x80, so pressed and
            // expected both end as 0xF0.
            Pad_Buttons = 0;
            Emu_KeyDown(KeyCodeOf(keys[k]), 0);
            pressed |= Pad_Buttons;
            Emu_KeyUp(KeyCodeOf(keys[k]), 0);
            EXPECT_EQ(Pad_Buttons, 0);
            expected |= 1 << bits[k];
        }
        EXPECT_EQ(pressed, expected);
        covered |= pressed;
    }
    EXPECT_EQ(covered, 0xFF); // every joypad button is explained

    struct Emulator {
        const char* label;
        int startSkip;
        int afterSkip;
    };
    // Each label is tried from a skip of 5, which leaves room to move both ways: Label2's key must
    // give 6 and Label3's 4.
    for (const Emulator& e : {Emulator{"Label2", 5, 6}, Emulator{"Label3", 5, 4}}) {
        const QString text = LabelText(w, e.label);
        SCOPED_TRACE(text.toStdString());
        ASSERT_FALSE(text.isEmpty());
        FrameSkip = static_cast<int16_t>(e.startSkip);
        // The label's first character is itself the key, so the help text decides what is pressed.
        Emu_KeyPress(static_cast<int16_t>(text.at(0).unicode()));
        EXPECT_EQ(FrameSkip, e.afterSkip);
        // The wording is held to the direction just measured, not only to a fixed text.
        EXPECT_TRUE(text.contains(e.afterSkip > e.startSkip ? "Increases" : "Decreases"));
    }
    FrameSkip = 0;
}

TEST_F(HelpViewsTest, KeyHelpMirrorsItsModelAndItsButtonHides) {
    backend->Show(Teclas);
    QWidget* w = backend->WidgetOf(Teclas);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Help on Keys...");
    EXPECT_EQ(w->size(), QSize(kTeclasWidth, kTeclasHeight));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LabelText(w, QStringLiteral("Label1_%1").arg(i)).toStdString(),
                  Teclas.Label1[i].Caption());
    EXPECT_EQ(LabelText(w, "Label4"), "ALT + F4 = Quit Quillaro");
    // The group's labels lie one under another, top to bottom in the order
    // 4, 0, 1, 3, 2, and each is as wide as its text.
    const int order[5] = {4, 0, 1, 3, 2};
    // Starts at -1 so that a first label at y 0 still passes the strict comparison.
    int lastY = -1;
    for (int i : order) {
        auto* label = w->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i));
        ASSERT_NE(label, nullptr);
        EXPECT_GT(label->y(), lastY);
        lastY = label->y();
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }

    auto* button = w->findChild<QPushButton*>("Boton_Aceptar");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), Teclas.Boton_Aceptar.Caption());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(Teclas.Visible);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(Teclas.Created); // hidden, not destroyed
    backend->Show(Teclas);
    // Showing the window again brings back the same widget, not a second one.
    EXPECT_EQ(backend->WidgetOf(Teclas), w);
}

TEST_F(HelpViewsTest, AltOClosesTheAboutWindow) {
    // The lambdas hold references to this function's locals. Destroying scope cancels a timer
    // still waiting, such as the one of 3 seconds, before it can touch them after the return.
    QObject scope; // the timers go with the test
    bool pressed = false, timedOut = false;
    // Fires once ShowModal runs its event loop. A failed ASSERT leaves only the lambda, so pressed
    // tells the test itself whether the key was sent.
    QTimer::singleShot(0, &scope, [&] {
        QWidget* w = backend->WidgetOf(AcercaDe);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        pressed = true;
        QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
    });
    // If the key does not close the window, this does, so that ShowModal returns and the test
    // fails instead of hanging.
    QTimer::singleShot(3000, &scope, [&] {
        if (!AcercaDe.Visible) return;
        timedOut = true;
        backend->Hide(AcercaDe);
    });
    backend->ShowModal(AcercaDe);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(AcercaDe.Visible);
    EXPECT_TRUE(AcercaDe.Created);
}

// Escape and Return each end a modal show of either window as its button
// does: hidden, not destroyed. Other keys leave it up.
TEST_F(HelpViewsTest, EscapeAndReturnPressTheButton) {
    struct Case {
        const char* what;
        // A reference, since the checks after the show must see the real window's state.
        Window& window;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool closes;
    };
    const Case cases[] = {
        {"About, Escape", AcercaDe, Qt::Key_Escape, {}, true},
        {"About, Return", AcercaDe, Qt::Key_Return, {}, true},
        {"About, keypad Enter", AcercaDe, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"About, Alt+Return", AcercaDe, Qt::Key_Return, Qt::AltModifier, false},
        {"About, Space without the focus on the button", AcercaDe, Qt::Key_Space, {}, false},
        {"Keys, Escape", Teclas, Qt::Key_Escape, {}, true},
        {"Keys, Return", Teclas, Qt::Key_Return, {}, true},
        {"Keys, Shift+Escape", Teclas, Qt::Key_Escape, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QObject scope; // the timers go with the case
        bool pressed = false, timedOut = false;
        QTimer::singleShot(0, &scope, [&] {
            QWidget* w = backend->WidgetOf(c.window);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            // Nothing in the window has the focus: the key goes to the window.
            if (QWidget* focus = w->focusWidget()) focus->clearFocus();
            // Set only after the window is active and its focus cleared; a case that stops earlier
            // fails on this flag and cannot pass as "left open".
            pressed = true;
            QTest::keyClick(w, c.key, c.mods);
        });
        // For a closing key 3 seconds is the limit before failure. For the others this timer is
        // the normal way out, so 200 ms keeps the test short.
        QTimer::singleShot(c.closes ? 3000 : 200, &scope, [&] {
            if (!c.window.Visible) return;
            timedOut = true;
            backend->Hide(c.window);
        });
        backend->ShowModal(c.window);
        EXPECT_TRUE(pressed);
        // Alt+Return has closes false: the window is still up after 200 ms, the timer hides it,
        // and timedOut is true as expected. After Escape the window is already hidden, so timedOut
        // stays false.
        EXPECT_EQ(timedOut, !c.closes);
        EXPECT_FALSE(c.window.Visible);
        EXPECT_TRUE(c.window.Created);
    }
}

TEST_F(HelpViewsTest, AboutMirrorsItsModel) {
    backend->Show(AcercaDe);
    QWidget* w = backend->WidgetOf(AcercaDe);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "About Quillaro.");
    EXPECT_EQ(w->size(), QSize(kAcercaDeWidth, kAcercaDeHeight));
    // Pairs each widget's object name with the model label it must mirror.
    const std::pair<const char*, const Label*> labels[] = {{"Label1", &AcercaDe.Label1},
                                                           {"Label2", &AcercaDe.Label2},
                                                           {"Label3", &AcercaDe.Label3},
                                                           {"Label4", &AcercaDe.Label4}};
    for (const auto& [name, model] : labels) {
        EXPECT_EQ(LabelText(w, name).toStdString(), model->Caption()) << name;
        EXPECT_FALSE(model->Caption().empty()) << name;
        // No made-up address: the reserved names are for examples only.
        for (const char* reserved : {".example", ".invalid", ".test"})
            EXPECT_EQ(model->Caption().find(reserved), std::string::npos) << name;
    }
    auto* banner = w->findChild<QLabel*>("Image1");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->pixmap().isNull());
    EXPECT_EQ(banner->pixmap().size(), QSize(319, 81));
    auto* button = w->findChild<QPushButton*>("Boton_Cerrar");
    ASSERT_NE(button, nullptr);
    // The ampersand makes O the button's Alt shortcut, which AltOClosesTheAboutWindow presses. The
    // trailing space belongs to the text.
    EXPECT_EQ(button->text(), "&OK Got it. ");
}

// The joypad lines follow the keys chosen in Configure Keys, also in a window
// made before; a long name takes a smaller type and stays left of the
// emulator's column.
TEST_F(HelpViewsTest, TheJoypadLinesFollowTheChosenKeysWithinTheirColumn) {
    backend->Show(Teclas);
    QWidget* w = backend->WidgetOf(Teclas);
    ASSERT_NE(w, nullptr);
    auto* pad = w->findChild<QLabel*>("Label1_4");
    ASSERT_NE(pad, nullptr);
    // Kept to show that long names shrink the type and that the defaults bring back exactly this
    // size.
    const qreal designedSize = pad->font().pointSizeF();
    EXPECT_EQ(pad->text(), "Arrows = D-Pad");

    const int16_t longKeys[4] = {33, 34, 8, 46}; // Page Up, Page Down, Backspace, Delete
    // Entries 4 to 7 are Up, Down, Left and Right, so Page Up becomes Up and Delete becomes Right.
    for (int i = 0; i < 4; ++i)
        KeyMap[4 + i] = longKeys[i];
    // Qt can take an ampersand for a shortcut mark, so this key checks that it reaches the label
    // as itself.
    KeyMap[0] = 256 + '&';
    // KeyMap was written directly, so this call brings the new keys to the window already open.
    Teclas_ShowKeys();
    // The non-breaking spaces around the equals sign keep "Delete = D-Pad" together when the line
    // wraps.
    EXPECT_EQ(pad->text(), QString::fromUtf8("\u2191Page Up \u2193Page Down \u2190"
                                             "Backspace \u2192" "Delete\u00A0=\u00A0D-Pad"));
    EXPECT_EQ(LabelText(w, "Label1_2"), "& = Button A");
    for (int i = 0; i < 5; ++i) {
        auto* label = w->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i));
        SCOPED_TRACE(label->text().toStdString());
        // Wrapped text is cut at the bottom and unwrapped text at the side, so each kind is
        // measured in its own direction.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "cut short";
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << "cut short";
        }
        // QRect::right() is the last column inside the label, so 207 is the furthest it may reach.
        EXPECT_LT(label->geometry().right(), 208) << "into the emulator's column";
        EXPECT_LE(label->height(), 32) << "onto the next line";
    }
    EXPECT_LT(pad->font().pointSizeF(), designedSize);

    // Restores the shared map for later tests, and shows that the shrinking and wrapping are
    // undone when the names are short again.
    KeyMap_SetDefaults();
    Teclas_ShowKeys();
    EXPECT_EQ(pad->text(), "Arrows = D-Pad");
    EXPECT_EQ(LabelText(w, "Label1_2"), "Z = Button A");
    EXPECT_EQ(pad->font().pointSizeF(), designedSize);
    EXPECT_FALSE(pad->wordWrap());
}

} // namespace
