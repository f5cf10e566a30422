/*
 * Drives the real main window and checks what it shows and what it does to the program's globals,
 * such as Pad_Buttons, FrameSkip and FastForward. Input goes in as key events, triggered menu
 * actions or changes to the Emu model; results are read from widgets found by object name, from
 * the model, the settings or saved files. Globals outlive a test in a shared process, so the tests
 * of the mask, real speed and remapped keys undo their changes. Tests that expect a message box
 * first install a hook that closes it, and the two that end the program do so in a child process.
 */
#include <gmock/gmock.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "frontend/input/keymap.h"
#include "frontend/loadrom.h"
#include "frontend/pacer.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "frontend/video/note.h"
#include "frontend/video/screenshot.h"
#include "main_fixture.h"
#include "platform/png.h"
#include "qt/keys.h"
#include "qt/screen_view.h"
#include "settings/ini.h"

namespace {

TEST_F(MainWindowTest, WindowFrameAndClientArea) {
    EXPECT_EQ(window->windowTitle(), "Quillaro 1.0.8 Tarnwick");
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    // Fixed border.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    // The menu bar stands above the central widget, so it adds its height to the window and takes
    // nothing from the client area's 312 pixels.
    QWidget* client = window->centralWidget();
    EXPECT_EQ(client->size(), QSize(385, 312));
    EXPECT_EQ(client->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(window->size().height(), 312 + window->menuBar()->height());

    // The model holds the outer frame, centred on the screen.
    const QRect outer = window->frameGeometry();
    // frameGeometry includes the border and title bar drawn by the window system, which size()
    // leaves out.
    EXPECT_EQ(Emu.Width, outer.width());
    EXPECT_EQ(Emu.Height, outer.height());
    EXPECT_EQ(Emu.Left, outer.left());
    // The available area leaves out panels and docks, so the centre can differ from that of the
    // whole screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole pixels, so an odd amount of free space cannot be halved exactly; one pixel
    // either way is allowed.
    EXPECT_NEAR(outer.center().x(), screen.center().x(), 1);
    EXPECT_NEAR(outer.center().y(), screen.center().y(), 1);
}

// The launcher shows packaging/icons (installed as the hicolor theme's
// quillaro.png); the window must show the same picture at every size.
TEST_F(MainWindowTest, WindowIconIsTheLaunchersPicture) {
    // The icon is taken from the window itself, so the test covers the picture that was really set
    // and not just a resource that exists.
    const QIcon icon = window->windowIcon();
    for (int size : {16, 32, 64, 128}) {
        SCOPED_TRACE(size);
        const QString file =
            QStringLiteral(QUILLARO_SOURCE_DIR "/packaging/icons/quillaro-%1.png").arg(size);
        // Both pictures are brought to one format because QImage's comparison also compares
        // formats: equal pixels stored differently would count as different.
        const QImage launcher = QImage(file).convertToFormat(QImage::Format_ARGB32);
        // A file that cannot be read gives a null image, which stays null through the conversion
        // and is caught here with its path.
        ASSERT_FALSE(launcher.isNull()) << file.toStdString();
        const QImage shown =
            icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown.size(), launcher.size());
        EXPECT_TRUE(shown == launcher);
    }
}

TEST_F(MainWindowTest, ScreenSitsInItsSunkenFrame) {
    auto* screen = window->findChild<ScreenView*>("screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry(), QRect(56, 32, 272, 232));
    EXPECT_EQ(screen->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(screen->lineWidth(), 2);
    // The frame's line of 2 pixels on each side leaves 272 - 4 = 268 by 232 - 4 = 228 for the
    // picture. The rectangle is in the widget's own coordinates.
    EXPECT_EQ(screen->contentsRect(), QRect(2, 2, 268, 228));
}

TEST_F(MainWindowTest, StatusBarLabels) {
    struct Case {
        const char* name;
        QRect place;
        QString text;
    };
    // Neighbouring labels overlap by one pixel: label1 covers x from 0 to 72 and lblfrmskp starts
    // at 72.
    const Case cases[] = {
        {"label1", {0, 288, 73, 25}, "FrameSkip : "},
        {"lblfrmskp", {72, 288, 17, 25}, "0"}, // no settings file: frame skip 0
        {"lblpal", {272, 288, 113, 25}, " wpal"},
    };
    for (const Case& c : cases) {
        auto* label = window->findChild<QLabel*>(c.name);
        // The name is the link between the table and the widget; the assert stops before a missing
        // label is dereferenced.
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->geometry(), c.place) << c.name;
        EXPECT_EQ(label->text(), c.text) << c.name;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 255, 0)) << c.name;
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::black)) << c.name;
        EXPECT_TRUE(label->font().bold()) << c.name;
        // The size is a fraction of a point, so it is read with pointSizeF; pointSize gives only
        // whole numbers.
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25) << c.name;
    }
    // isHidden gives the label's own state, whether or not its parents are on the screen.
    EXPECT_TRUE(window->findChild<QLabel*>("lblpal")->isHidden());
    EXPECT_FALSE(window->findChild<QLabel*>("label1")->isHidden());

    // Every label of the bar, by caption and place.
    std::vector<std::pair<QString, QRect>> bar;
    // The status icons are QLabels as well; skipping labels that hold a pixmap leaves the
    // captions.
    for (auto* label : window->centralWidget()->findChildren<QLabel*>())
        if (label->pixmap().isNull()) bar.emplace_back(label->text(), label->geometry());
    // The order of child widgets is no part of the design, so any order matches, yet a label too
    // many or too few fails. Empty captions are told apart by their rectangles.
    EXPECT_THAT(bar, ::testing::UnorderedElementsAre(
                         std::pair{QString(""), QRect(88, 288, 121, 25)},
                         std::pair{QString(""), QRect(208, 288, 177, 25)},
                         std::pair{QString("FrameSkip : "), QRect(0, 288, 73, 25)},
                         std::pair{QString("0"), QRect(72, 288, 17, 25)},
                         std::pair{QString(" CPU Status :"), QRect(96, 288, 81, 25)},
                         std::pair{QString("    Palette : "), QRect(208, 288, 65, 25)},
                         std::pair{QString(" wpal"), QRect(272, 288, 113, 25)},
                         // Added: the movie's "REC" or "PLAY", hidden without one.
                         std::pair{QString(""), QRect(280, 288, 105, 25)}));
    EXPECT_TRUE(window->findChild<QLabel*>("lblmovie")->isHidden());
}

TEST_F(MainWindowTest, OneStatusIconAtATime) {
    // The two arrays run in parallel: index i is the same icon, as the model's picture and as the
    // window's label.
    Picture* models[] = {&Emu.imgload, &Emu.imgstop, &Emu.imgpause, &Emu.imgplay};
    const char* names[] = {"imgload", "imgstop", "imgpause", "imgplay"};
    // Returns the names of the icons now visible. On the way it checks that all four share one
    // place and size, which is why two of them must not show together.
    auto shown = [&] {
        std::vector<std::string> visible;
        for (const char* name : names) {
            auto* icon = window->findChild<QLabel*>(name);
            EXPECT_EQ(icon->geometry(), QRect(176, 291, 19, 19)) << name;
            EXPECT_EQ(icon->pixmap().size(), QSize(19, 19)) << name;
            if (icon->isVisible()) visible.push_back(name);
        }
        return visible;
    };
    // The first check comes before any call to ShowStatusIcon, so it sees what start-up itself
    // left visible.
    EXPECT_EQ(shown(), std::vector<std::string>{"imgstop"}); // start-up
    for (int i = 0; i < 4; ++i) {
        // Each call must also hide the icon before it: at i = 1 imgload has to go as imgstop
        // appears, or the list would hold two names.
        ShowStatusIcon(*models[i]);
        EXPECT_EQ(shown(), std::vector<std::string>{names[i]});
    }
    // The four pictures differ.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(window->findChild<QLabel*>(names[i])->pixmap().toImage(),
                      window->findChild<QLabel*>(names[j])->pixmap().toImage());
}

TEST_F(MainWindowTest, MenusAsDesignedAndAfterStartUp) {
    struct Case {
        QString menu, entry, shortcut;
        bool enabled, visible, checked;
    };
    // No settings file: Double Buffering and Use Video Mask start unchecked.
    const Case cases[] = {
        {"&Main", "&Load ROM...", "Ctrl+L", true, true, false},
        {"&Main", "Free ROM...", "", true, true, false},
        {"&Main", "Send ...", "", false, true, false},
        {"&Main", "&Quit", "F9", true, true, false},
        {"&Main", "Recent ROMs", "", false, true, false}, // nothing opened yet
        {"&Machine", "Start", "", false, true, false},
        {"&Machine", "Pause", "", false, true, false},
        {"&Machine", "&Reset", "", false, true, false},
        {"&Machine", "&Debugger", "", false, true, false},
        {"&Machine", "Configure Keys...", "", true, true, false},
        {"&Video", "Pallete", "", true, false, false},
        {"&Video", "Double Buffering", "", true, true, false},
        {"&Video", "Use Video Mask", "", true, true, false},
        {"&Video", "Modo 2X (req. doble buffer)", "", true, false, true},
        {"&Video", "Dirty Rectangle (solo en 2X)", "", true, false, true},
        {"&Video", "Real &Speed (60 fps)", "", true, true, false},
        {"&Video", "Window Size", "", true, true, false},
        {"&Video", "Full Screen", "F11", true, true, false},
        {"&Video", "Fill Screen", "", true, true, false},
        {"&Video", "TV Aspect (8:7)", "", true, true, false},
        {"&Video", "Save Screenshot", "F12", false, true, false}, // no cartridge started
        {"&Help", "Help", "", true, true, false},
        {"&Help", "&Keys", "", true, true, false},
        {"&Help", "&About", "F1", true, true, false},
    };
    for (const Case& c : cases) {
        // Entries are found by caption, so a changed caption or a move to another menu shows up as
        // a null action.
        QAction* a = Action(c.menu, c.entry);
        ASSERT_NE(a, nullptr) << c.entry.toStdString();
        // An entry without a shortcut gives an empty string, so the empty fields of the table also
        // check that no shortcut has been added.
        EXPECT_EQ(a->shortcut().toString(), c.shortcut) << c.entry.toStdString();
        // Qt disables a hidden action whatever its own state.
        if (c.visible) {
            EXPECT_EQ(a->isEnabled(), c.enabled) << c.entry.toStdString();
        }
        EXPECT_EQ(a->isVisible(), c.visible) << c.entry.toStdString();
        EXPECT_EQ(a->isChecked(), c.checked) << c.entry.toStdString();
    }
    // Menu order, with the separator between "Free ROM..." and "Send ...".
    QStringList menus;
    for (QAction* top : window->menuBar()->actions())
        menus << top->text();
    EXPECT_EQ(menus, QStringList({"&Main", "&Machine", "&Video", "&Help"}));
    // Separators are actions too and count in the positions: Load at 0, Free at 1, a separator at
    // 2, Send at 3, Quit at 4, another separator at 5 and the recent list at 6.
    QList<QAction*> file = window->menuBar()->actions()[0]->menu()->actions();
    ASSERT_EQ(file.size(), 7);
    EXPECT_TRUE(file[2]->isSeparator());
    EXPECT_EQ(file[3]->text(), "Send ...");
    // The recent list comes after the design's entries, behind a separator.
    EXPECT_EQ(file[4]->text(), "&Quit");
    EXPECT_TRUE(file[5]->isSeparator());
    EXPECT_EQ(file[6]->text(), "Recent ROMs");
    ASSERT_NE(file[6]->menu(), nullptr);
    // The eight places exist from the start, even with no file to show in them; a place without a
    // file is hidden, not removed.
    EXPECT_EQ(file[6]->menu()->actions().size(), 8);
    QList<QAction*> machine = window->menuBar()->actions()[1]->menu()->actions();
    // After the keys: rewind, then the movies' submenu, the last.
    ASSERT_GE(machine.size(), 3);
    // Counted from the end, so the check does not depend on how many entries stand before the key
    // configuration. The size check above keeps the indexes from going below zero.
    EXPECT_EQ(machine[machine.size() - 3]->text(), "Configure Keys...");
    EXPECT_EQ(machine[machine.size() - 2]->text(), "Rewind");
    EXPECT_EQ(machine[machine.size() - 2]->shortcut().toString(), "Backspace");
    EXPECT_EQ(machine.last()->text(), "Movie");
    ASSERT_NE(machine.last()->menu(), nullptr);
    QStringList movieEntries;
    for (QAction* a : machine.last()->menu()->actions())
        movieEntries << a->text();
    EXPECT_EQ(movieEntries, QStringList({"Record Movie...", "Play Movie...", "Stop Movie"}));
    // Real speed comes after the design's entries, then the picture sizes,
    // full screen and the TV aspect, then the screenshot.
    QList<QAction*> video = window->menuBar()->actions()[2]->menu()->actions();
    // actions() also returns hidden entries, so the palette, Modo 2X and Dirty Rectangle take up
    // positions although they are not seen.
    ASSERT_EQ(video.size(), 11);
    EXPECT_EQ(video[2]->text(), "Use Video Mask");
    EXPECT_EQ(video[5]->text(), "Real &Speed (60 fps)");
    QStringList added;
    for (int i = 6; i < 10; ++i)
        added << video[i]->text();
    EXPECT_EQ(added, QStringList({"Window Size", "Full Screen", "Fill Screen", "TV Aspect (8:7)"}));
    EXPECT_EQ(video.last()->text(), "Save Screenshot");
    QMenu* sizes = video[6]->menu();
    ASSERT_NE(sizes, nullptr);
    QStringList sizeEntries;
    // The asterisk joins the check mark to the caption, so one comparison covers the order, the
    // captions and which size is chosen.
    for (QAction* a : sizes->actions())
        sizeEntries << a->text() + (a->isChecked() ? " *" : "");
    EXPECT_EQ(sizeEntries,
              QStringList({"Original Window *", "Picture 2x", "Picture 3x", "Picture 4x"}));
    // shortcut() gives only the first of the three, which is why the table above sees just F11.
    // Return and the keypad's Enter are different keys to Qt, so Alt needs a sequence with each.
    EXPECT_EQ(video[7]->shortcuts(),
              QList<QKeySequence>({QKeySequence(Qt::Key_F11),
                                   QKeySequence(Qt::AltModifier | Qt::Key_Return),
                                   QKeySequence(Qt::AltModifier | Qt::Key_Enter)}));

    // The palette submenu holds the eight palettes.
    QMenu* palettes = Action("&Video", "Pallete")->menu();
    // The submenu can be reached through its action although the entry itself is hidden at start.
    ASSERT_NE(palettes, nullptr);
    ASSERT_EQ(palettes->actions().size(), 8);
    // In a menu caption "&&" shows as one ampersand; the space at the end belongs to the caption
    // too.
    EXPECT_EQ(palettes->actions()[2]->text(), "Black && White ");
}

TEST_F(MainWindowTest, MenuEntriesFollowTheModel) {
    // The pointers are kept over the changes below, so the existing actions must be updated;
    // replacing them by new ones would leave these behind. No events are pumped between a change
    // and its check, so the update has to be immediate.
    QAction* start = Action("&Machine", "Start");
    QAction* pause = Action("&Machine", "Pause");
    Emu.Menu_Emu_Start.SetEnabled(true);
    EXPECT_TRUE(start->isEnabled());
    Emu.Menu_Emu_Pause.SetChecked(true);
    EXPECT_TRUE(pause->isChecked());
    Emu.Menu_Emu_Pause.SetChecked(false);
    EXPECT_FALSE(pause->isChecked());
    Emu.menu_pal_select.SetVisible(true);
    EXPECT_TRUE(Action("&Video", "Pallete")->isVisible());
    Emu.Menu_Help_Keys.SetCaption("&Teclas");
    // Action() searches by caption, so finding the entry under its new name proves that the change
    // arrived.
    EXPECT_NE(Action("&Help", "&Teclas"), nullptr);
}

TEST_F(MainWindowTest, TriggeringAnEntryRunsItsCommand) {
    // Use Video Mask toggles UseMask; the mark shows the option.
    QAction* mask = Action("&Video", "Use Video Mask");
    // The checks below assume a start from false: the first trigger gives true, the second false.
    ASSERT_FALSE(UseMask);
    mask->trigger();
    EXPECT_TRUE(UseMask);
    EXPECT_TRUE(mask->isChecked());
    // Besides testing the way back, this leaves the global option as the test found it.
    mask->trigger();
    EXPECT_FALSE(UseMask);
    EXPECT_FALSE(mask->isChecked());

    // Help opens readme.txt of the program's folder.
    std::string opened;
    // The hook receives the path in the test, so the check needs no text viewer on the machine.
    backend->onOpenTextViewer = [&](const std::string& path) { opened = path; };
    Action("&Help", "Help")->trigger();
    EXPECT_EQ(opened, folder.path().toStdString() + "/readme.txt");

    // Start without a cartridge: its message.
    Emu.Menu_Emu_Start.SetEnabled(true);
    QString text;
    // The text is copied here, while the box exists. The zero timer fires only when events are
    // processed next, after the hook has returned, and then accepts the box so that it does not
    // wait for a user.
    backend->onMessageBox = [&](QMessageBox& box) {
        text = box.text();
        QTimer::singleShot(0, &box, &QMessageBox::accept);
    };
    // trigger() does nothing on a disabled action, so the entry had to be enabled by hand above.
    Action("&Machine", "Start")->trigger();
    EXPECT_EQ(text, "An Error Ocured while trying to process this ROM");
}

// Keys a test can press without a shortcut or a menu taking them.
std::vector<int> KeysToPress() {
    std::vector<int> keys;
    // This range holds 'a' to 'z' as well as the upper-case values that Qt gives for letter keys;
    // the lower-case ones must press nothing.
    for (int k = 0x20; k <= 0x7e; ++k)
        keys.push_back(k);
    // F1, F9, F11 and F12 are left out because they are menu shortcuts; F9 would end the program
    // in the middle of the test.
    for (int k :
         {Qt::Key_Left,     Qt::Key_Up,        Qt::Key_Right,  Qt::Key_Down,   Qt::Key_Escape,
          Qt::Key_Tab,      Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter,  Qt::Key_Insert,
          Qt::Key_Delete,   Qt::Key_Home,      Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageDown,
          Qt::Key_F2,       Qt::Key_F5,        Qt::Key_F3,     Qt::Key_Shift,  Qt::Key_Control,
          Qt::Key_CapsLock, Qt::Key_Menu})
        keys.push_back(k);
    return keys;
}

TEST_F(MainWindowTest, OnlyTheEightJoypadKeysPressButtons) {
    struct Button {
        int key;
        uint8_t bit;
    };
    // Each button has one bit of its own, so held buttons add up in Pad_Buttons.
    const Button buttons[] = {{Qt::Key_Z, 0x01},    {Qt::Key_X, 0x02},    {Qt::Key_A, 0x04},
                              {Qt::Key_S, 0x08},    {Qt::Key_Up, 0x10},   {Qt::Key_Down, 0x20},
                              {Qt::Key_Left, 0x40}, {Qt::Key_Right, 0x80}};
    for (int key : KeysToPress()) {
        // Stays 0 for a key outside the table, so the same check covers the keys that must press
        // nothing.
        uint8_t expected = 0;
        for (const Button& b : buttons)
            if (b.key == key) expected = b.bit;
        // For printable keys the Qt number is also the character, which is sent as the event's
        // text. Special keys have numbers far above 0x7f and get an empty text.
        const QString text = key < 0x7f ? QString(QChar(key)) : QString();
        Press(key, Qt::NoModifier, text);
        EXPECT_EQ(Pad_Buttons, expected) << "Qt key 0x" << std::hex << key;
        Release(key, Qt::NoModifier, text);
        // The byte must return to 0 before the next key, or a bit left over would spoil that key's
        // comparison.
        EXPECT_EQ(Pad_Buttons, 0) << "Qt key 0x" << std::hex << key;
    }
}

TEST_F(MainWindowTest, ModifiersAndHeldKeys) {
    // With Shift, Ctrl or Alt held a joypad key does nothing.
    for (Qt::KeyboardModifiers mods : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        // No release follows, as the refused press has set no bit.
        Press(Qt::Key_Z, mods);
        EXPECT_EQ(Pad_Buttons, 0) << mods.toInt();
    }
    // Two keys held; releasing one keeps the other.
    Press(Qt::Key_Left);
    Press(Qt::Key_X);
    // Left is 0x40 and X is 0x02, so both held give 0x42.
    EXPECT_EQ(Pad_Buttons, 0x42);
    Release(Qt::Key_Left);
    EXPECT_EQ(Pad_Buttons, 0x02);
    // Released with Shift held: the button stays down.
    Release(Qt::Key_X, Qt::ShiftModifier);
    // The modifier rule holds for releases too, so it takes a release without Shift, further down,
    // to let X go.
    EXPECT_EQ(Pad_Buttons, 0x02);
    // Auto-repeat: the repeated release does not let go, the real one does.
    Key(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x", true);
    // A repeat comes as a release and a press, both flagged as repeats, between the real press and
    // the real release.
    Key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x", true);
    EXPECT_EQ(Pad_Buttons, 0x02);
    Release(Qt::Key_X);
    EXPECT_EQ(Pad_Buttons, 0);
    // The keypad's arrows are arrows.
    Press(Qt::Key_Right, Qt::KeypadModifier);
    // The keypad flag is not one of Shift, Ctrl and Alt, so it does not block the key as they do.
    EXPECT_EQ(Pad_Buttons, 0x80);
    Release(Qt::Key_Right, Qt::KeypadModifier);
    EXPECT_EQ(Pad_Buttons, 0);
}

TEST_F(MainWindowTest, PlusAndMinusByCharacter) {
    auto* label = window->findChild<QLabel*>("lblfrmskp");
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        int frameSkip;
    };
    // The steps build on each other from frame skip 0: up to 1 and 2, unchanged by "=", down to 1
    // and 0, then held at 0. The character decides, so "+" counts with Shift held, where a joypad
    // key would do nothing.
    const Step steps[] = {
        {Qt::Key_Plus, Qt::ShiftModifier, "+", 1},  // "+" typed with Shift
        {Qt::Key_Plus, Qt::KeypadModifier, "+", 2}, // the keypad's
        {Qt::Key_Equal, Qt::NoModifier, "=", 2},
        {Qt::Key_Minus, Qt::NoModifier, "-", 1},
        {Qt::Key_Minus, Qt::NoModifier, "-", 0},
        {Qt::Key_Minus, Qt::NoModifier, "-", 0}, // not below 0
    };
    for (const Step& s : steps) {
        Press(s.key, s.mods, s.text);
        Release(s.key, s.mods, s.text);
        EXPECT_EQ(FrameSkip, s.frameSkip) << s.text.toStdString();
        EXPECT_EQ(label->text(), QString::number(s.frameSkip));
    }
    // The window is still open here, so the setting has been written as the value changed and not
    // at the program's end.
    EXPECT_EQ(Ini_Read("General", "frameskip"), "0");
}

TEST_F(MainWindowTest, LosingTheFocusReleasesEveryButton) {
    window->activateWindow();
    // A window has to be active before it can lose the focus; without this wait the loss below
    // might never be reported.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Press(Qt::Key_Z);
    Press(Qt::Key_Up);
    // Z is 0x01 and Up is 0x10. If they were not down at this point, the zero checked later would
    // prove nothing.
    ASSERT_EQ(Pad_Buttons, 0x11);

    // A second window takes the focus while both keys are down. The first window gets no release
    // for them, so losing the focus must clear the bits itself, or the buttons would stay pressed.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(Pad_Buttons, 0);
    // Keys go to the window that has them: none reach the joypad now.
    qt_handleKeyEvent(other.windowHandle(), QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    EXPECT_EQ(Pad_Buttons, 0);
}

TEST_F(MainWindowTest, ScreenShowsThePictureFromPant0) {
    auto* screen = window->findChild<ScreenView*>("screen");
    EXPECT_TRUE(screen->isHidden()) << "not shown before the display set-up";
    Emu_SetupDisplay();
    // The loops below write 256 by 240 pixels, so the surface must be at least that large before
    // they start.
    ASSERT_GE(Pant[0].Width(), 256);
    ASSERT_GE(Pant[0].Height(), 240);
    // Red carries x and green carries y, so no two pixels of the picture share a colour and a
    // shift by one row or column is noticed. At (3, 2) the colour is red 3, green 2, blue 3 * 7 +
    // 2 * 3 = 27.
    auto colour = [](int x, int y) {
        return RGB(static_cast<uint32_t>(x), static_cast<uint32_t>(y), (x * 7 + y * 3) & 0xff);
    };
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 256; ++x)
            Pant[0].SetPixel(x, y, colour(x, y));
    // Writing pixels draws nothing on the window by itself; the events have to run before the
    // screen can show them.
    PumpEvents();
    ASSERT_TRUE(screen->isVisible());

    const QImage shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(272, 232));
    int wrong = 0;
    // The view holds 268 by 228 pixels and the picture 256 by 240: the last 12 rows are cut off,
    // and the 12 columns right of the picture must be black.
    for (int y = 0; y < 228; ++y) {
        for (int x = 0; x < 268; ++x) {
            // The grab includes the frame, so picture pixel (0, 0) is at (2, 2).
            const QRgb p = shot.pixel(2 + x, 2 + y);
            const uint32_t want = x < 256 ? colour(x, y) : 0;
            const uint32_t got = RGB(qRed(p), qGreen(p), qBlue(p));
            // wrong is raised for every differing pixel but was 0 only at the first, so one
            // failure gives the place and the colours and the total is checked after the loop.
            if (got != want && wrong++ == 0)
                ADD_FAILURE() << "first difference at (" << x << ", " << y << "): got 0x"
                              << std::hex << got << ", want 0x" << want;
        }
    }
    EXPECT_EQ(wrong, 0);

    // A later frame reaches the screen after the next pump.
    Pant[0].Clear();
    PumpEvents();
    PumpEvents();
    const QImage cleared = window->grab().toImage();
    // This time the whole window is grabbed, so the point has to be moved from the screen's
    // coordinates to the window's, which include the menu bar.
    const QPoint inside = screen->mapTo(window, QPoint(100, 100));
    EXPECT_EQ(cleared.pixelColor(inside), QColor(Qt::black));
}

// F12 in the window saves the picture and names the file in the note over
// the picture for a while; the title never changes. A failure shows a box
// with the path and the reason, and no note.
TEST_F(MainWindowTest, F12SavesTheShownPicture) {
    namespace fs = std::filesystem;
    // F12 is a menu shortcut, and Qt gives shortcuts only to the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Emu_SetupDisplay();
    ROM_LoadedName.clear(); // no cartridge: the picture is named after the program
    Emu.Menu_Video_Screenshot.SetEnabled(true); // as a started cartridge leaves it
    Pant[0].SetPixel(0, 0, RGB(1, 2, 3));
    Pant[0].SetPixel(255, 239, RGB(250, 251, 252));
    const std::string shots = folder.path().toStdString() + "/Pictures/Quillaro";

    Press(Qt::Key_F12);
    // Held down: the key repeats, and takes no more pictures.
    for (int i = 0; i < 3; ++i)
        Key(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier, {}, true);
    ASSERT_TRUE(fs::is_directory(shots));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(shots))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    // The name is the program's, followed by eight digits, six digits and the extension; the
    // digits change between runs, so only their pattern is checked.
    EXPECT_THAT(files[0].filename().string(), ::testing::MatchesRegex("Quillaro-[0-9]{8}-[0-9]{6}\\.png"));
    PngImage image;
    std::string error;
    // The file is read back and decoded, so the checks below see the pixels on disk. The assert
    // also guards front() and back(), which need a picture that is not empty.
    ASSERT_TRUE(Png_Read(files[0].string(), image, error)) << error;
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 240);
    EXPECT_EQ(image.pixels.front(), RGB(1, 2, 3));
    // This pixel is in row 239, below the 228 rows the window can show, so the file has to come
    // from the whole surface and not from the widget.
    EXPECT_EQ(image.pixels.back(), RGB(250, 251, 252));
    // The note over the picture names the file; the title stays as designed.
    auto* note = window->findChild<NoteView*>("lblnote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->Text().toStdString(), "Saved " + files[0].filename().string());
    EXPECT_EQ(window->windowTitle(), "Quillaro 1.0.8 Tarnwick");
    // The wait runs the event loop and ends as soon as the note is gone. The 3000 ms on top of the
    // note's own time leave room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), kNoteMilliseconds + 3000);
    EXPECT_EQ(window->windowTitle(), "Quillaro 1.0.8 Tarnwick");

    // The pictures folder is a file now: a box, no note, and the title stays.
    fs::remove_all(folder.path().toStdString() + "/Pictures");
    // With a plain file called Pictures, the folder Pictures/Quillaro cannot be created, which
    // makes the save fail in a known way.
    std::ofstream(folder.path().toStdString() + "/Pictures") << "a file";
    QString text, caption;
    // Installed only for the part that must fail. Both texts are copied before the timer accepts
    // the box.
    backend->onMessageBox = [&](QMessageBox& box) {
        text = box.text();
        caption = box.windowTitle();
        QTimer::singleShot(0, &box, &QMessageBox::accept);
    };
    // The menu entry is used in place of the key, so both ways to the command are covered.
    Action("&Video", "Save Screenshot")->trigger();
    EXPECT_EQ(caption, "Quillaro");
    EXPECT_TRUE(text.startsWith("The screenshot could not be saved:\n" +
                                folder.path() + "/Pictures/Quillaro\n"))
        << text.toStdString();
    // The reason is the system's own text for a path that leads through a plain file.
    EXPECT_TRUE(text.contains("Not a directory")) << text.toStdString();
    // The first note had already gone, so a visible one here could only come from the failed save.
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(window->windowTitle(), "Quillaro 1.0.8 Tarnwick");
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProgram) {
    // The threadsafe style starts the test program afresh for the child instead of going on from a
    // bare fork, which would not carry over threads that are already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must leave with status 0 and print the hook's line. If close() came back instead,
    // the child would leave with status 3 and the test would fail.
    EXPECT_EXIT(
        {
            backend->endHook = [] { std::fputs("program ended\n", stderr); };
            window->close();
            std::fputs("close returned\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "program ended");
}

TEST_F(MainWindowTest, QuitByItsShortcutEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statuses tell the failures apart: 4 means that the window never became active, so the
    // shortcut could not work, and 3 that F9 was pressed and the program went on.
    EXPECT_EXIT(
        {
            backend->endHook = [] { std::fputs("program ended\n", stderr); };
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window)) std::exit(4);
            Press(Qt::Key_F9);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "program ended");
}

} // namespace

namespace {

// ---- Recent ROMs, fast-forward and keys of the user's choice on the window ---------

TEST_F(MainWindowTest, TheRecentSubmenuMirrorsTheListAndLoadsTheChosenFile) {
    QAction* recent = Action("&Main", "Recent ROMs");
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->menu(), nullptr);
    // QMenu shows no tooltips unless told to, and the caption holds only the file's name; the full
    // path is in the tooltip.
    EXPECT_TRUE(recent->menu()->toolTipsVisible());
    for (QAction* a : recent->menu()->actions())
        EXPECT_FALSE(a->isVisible());
    // A list as start-up finds it in the settings.
    const std::string gone = folder.path().toStdString() + "/Tom & Jerry.nes";
    Ini_Write("Recent ROMs", "file1", gone);
    // Runs the start-up work a second time, so that the entry just written to the settings reaches
    // the menu.
    Emu_Load();
    EXPECT_TRUE(recent->isEnabled());
    QAction* first = recent->menu()->actions()[0];
    EXPECT_TRUE(first->isVisible());
    // A single ampersand would be taken as the mark of a shortcut letter and not be shown, so the
    // caption doubles it. The tooltip below keeps the path as it is.
    EXPECT_EQ(first->text(), "Tom && Jerry.nes"); // shown with its ampersand
    EXPECT_EQ(first->toolTip().toStdString(), gone);
    EXPECT_FALSE(recent->menu()->actions()[1]->isVisible());

    // The file has gone: its box, and it leaves the list.
    QStringList boxes;
    // Keeps the title and text of each box in order, so the first can be checked even if more
    // follow.
    backend->onMessageBox = [&](QMessageBox& box) {
        boxes << box.windowTitle() + ": " + box.text();
        QTimer::singleShot(0, &box, &QMessageBox::accept);
    };
    first->trigger();
    ASSERT_FALSE(boxes.isEmpty());
    // The file was never created, so opening it fails. The message gives its name in upper case
    // and without the folder.
    EXPECT_EQ(boxes[0], "Sorry: Error Opening (TOM & JERRY.NES), please check this file!.");
    EXPECT_FALSE(first->isVisible());
    // It was the only file in the list, so the entry of the submenu is disabled again as well.
    EXPECT_FALSE(recent->isEnabled());
    // The file has to leave the settings too, or the next start would list it again.
    EXPECT_EQ(Ini_Read("Recent ROMs", "file1"), "");
}

TEST_F(MainWindowTest, TabHeldShowsFastForwardOnTheStatusLine) {
    // The strip right of the status icon, empty by design.
    auto* status = window->findChild<QLabel*>("Label5");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->geometry(), QRect(208, 288, 177, 25));
    EXPECT_EQ(status->text(), "");
    Action("&Video", "Real &Speed (60 fps)")->trigger();
    // The trigger is a toggle, so the assert makes sure that it turned real speed on and not off
    // before Tab is tried.
    ASSERT_TRUE(RealSpeed);
    Press(Qt::Key_Tab);
    // Qt normally uses Tab to move the focus between widgets; here the key has to reach the
    // program instead.
    EXPECT_TRUE(FastForward);
    EXPECT_EQ(status->text(), " Fast-forward >>");
    // Held: the repeats change nothing.
    Key(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, "\t", true);
    Key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t", true);
    EXPECT_TRUE(FastForward);
    Release(Qt::Key_Tab);
    EXPECT_FALSE(FastForward);
    EXPECT_EQ(status->text(), "");
    // Tab controls the speed and must not count as a joypad key.
    EXPECT_EQ(Pad_Buttons, 0);
    // Switches real speed off again, since the option is a global that later tests in the process
    // would find on.
    Action("&Video", "Real &Speed (60 fps)")->trigger();
}

TEST_F(MainWindowTest, ARemappedKeyPlaysAndTheOldOneNoLonger) {
    // The index is the button's bit number: entry 0 is bit 0x01 and entry 4 is bit 0x10. '[' is
    // 91, so its code is 256 + 91 = 347, which needs more than one byte.
    KeyMap[0] = static_cast<int16_t>(256 + '['); // A on [
    KeyMap[4] = 96;                              // Up on the keypad's 0
    Press(Qt::Key_BracketLeft, Qt::NoModifier, "[");
    EXPECT_EQ(Pad_Buttons, 0x01);
    Release(Qt::Key_BracketLeft, Qt::NoModifier, "[");
    Press(Qt::Key_Z, Qt::NoModifier, "z");
    // Z was the default of entry 0. Its code 90 now stands in no entry, so the press finds no
    // button.
    EXPECT_EQ(Pad_Buttons, 0);
    Release(Qt::Key_Z, Qt::NoModifier, "z");
    Press(Qt::Key_0, Qt::KeypadModifier, "0");
    EXPECT_EQ(Pad_Buttons, 0x10);
    Release(Qt::Key_0, Qt::KeypadModifier, "0");
    Press(Qt::Key_0, Qt::NoModifier, "0"); // the main block's 0 is another key
    // Both keys have the Qt number Key_0 and the text "0"; only the keypad flag tells them apart.
    EXPECT_EQ(Pad_Buttons, 0);
    Release(Qt::Key_0, Qt::NoModifier, "0");
    // The key map is shared by the whole process, so the defaults are put back for the tests that
    // follow.
    KeyMap_SetDefaults();
}

} // namespace
