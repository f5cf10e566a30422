/*
 * Drives the ROM-opening window through a real Qt backend and checks that the OpenROM model and
 * its widgets stay in step both ways. The fixture builds two small drives on disk and a mounts
 * table naming them, so drive, folder and file lists have known contents. Some tests change the
 * model and read the widgets; others send clicks and keys, then read the model, the ROM_ globals
 * and the stored settings. OpenROM and those globals outlive a single test, so SetUp resets them
 * before a window is shown. Modal tests queue their input on timers first, because ShowModal
 * returns only when the window has gone.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cartridge/ines.h"
#include "frontend/openrom.h"
#include "frontend/mainwindow_layout.h"
#include "qt/mainwindow_view.h"
#include "frontend/helpwindows.h"
#include "settings/ini.h"
#include "views_fixture.h"

namespace fs = std::filesystem;

namespace {

// drive/prog (the program's folder), drive/Roms/{game.nes, GAME2.NES, notes.txt},
// and a second drive "other"; the mounts table lists both.
class OpenROMViewTest : public ViewsTest {
  protected:
    // The base SetUp runs first because the paths below hang off its folder and the settings go to
    // its backend. Everything here must be in place before Show, since the tests expect the first
    // display to reflect it.
    void SetUp() override {
        ViewsTest::SetUp();
        const fs::path base = folder.path().toStdString();
        drive = base / "drive";
        other = base / "other";
        roms = drive / "Roms";
        fs::create_directories(drive / "prog");
        fs::create_directories(roms);
        fs::create_directories(other);
        // The two flag bytes are chosen to differ: 0x01 sets only bit 0, vertical mirroring, while
        // 0x0A is binary 1010, which sets bit 1 (battery) and bit 3 (four-screen) and leaves
        // mirroring clear.
        WriteImage(roms / "game.nes", 0x01);
        WriteImage(roms / "GAME2.NES", 0x0A);
        std::ofstream(roms / "notes.txt") << "text";
        const std::string mounts = (base / "mounts").string();
        // One line per mount in the usual Linux layout: device, mount point, type, options and two
        // numbers. The mount point in the second field is what the drive box is expected to show.
        std::ofstream(mounts) << "/dev/sdb1 " << drive.string() << " ext4 rw 0 0\n"
                              << "/dev/sdc1 " << other.string() << " ext4 rw 0 0\n";
        // The program folder lies under drive, so the window is expected to start on that drive
        // and not on "/" or other.
        backend->SetProgramFolder((drive / "prog").string());
        OpenROM.MountsTable = mounts;
        // A result left by an earlier test would let checks such as Tag being "SI" pass without
        // the window doing anything.
        OpenROM.Tag.clear();
        ROM_Folder.clear();
        ROM_FileName.clear();
        ROM_OpenPath.clear();
    }
    // Puts the default table back, because OpenROM is shared and would otherwise keep a path into
    // this test's folder.
    void TearDown() override {
        ViewsTest::TearDown();
        OpenROM.MountsTable = kMountsTable;
    }

    // Writes a minimal iNES image: a 16-byte header, then one 16 KiB program bank and one 8 KiB
    // character bank, 24592 bytes in all. Bytes 4 and 5 hold the bank counts and must agree with
    // that size. The banks stay zero, as these tests look only at the header.
    static void WriteImage(const fs::path& path, uint8_t flags6) {
        std::vector<char> bytes(16 + 16384 + 8192, 0);
        bytes[0] = 'N', bytes[1] = 'E', bytes[2] = 'S', bytes[3] = 0x1A;
        bytes[4] = 1, bytes[5] = 1, bytes[6] = static_cast<char>(flags6);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    QWidget* Window() { return backend->WidgetOf(OpenROM); }
    QListWidget* Files() { return Find<QListWidget>(OpenROM, "Archivos"); }
    QTreeWidget* Folders() { return Find<QTreeWidget>(OpenROM, "Directorios"); }
    QComboBox* Drives() { return Find<QComboBox>(OpenROM, "Unidades"); }
    QStringList FileNames() {
        QStringList names;
        for (int i = 0; i < Files()->count(); ++i)
            names << Files()->item(i)->text();
        return names;
    }
    // Searches all levels of the tree for the exact text. The top item carries the drive's full
    // path and those below it a bare folder name, so callers pass one form or the other. Returns
    // null when nothing matches.
    QTreeWidgetItem* FolderItem(const QString& text) {
        const auto found = Folders()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A failed assertion here leaves only this helper, so the calling test goes on and fails at
    // its own next check.
    void ClickFolder(const QString& text) {
        QTreeWidgetItem* item = FolderItem(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        // visualItemRect gives a position relative to the viewport, so the item has to be scrolled
        // into view before its centre can be clicked. The click goes to the viewport, which is the
        // widget that receives an item view's mouse events.
        Folders()->scrollToItem(item);
        const QRect r = Folders()->visualItemRect(item);
        QTest::mouseClick(Folders()->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    }
    // twice: the second click of a double click, which follows a click.
    void ClickFile(int row, bool twice = false) {
        QCoreApplication::processEvents(); // the list lays its items out later
        const QRect r = Files()->visualItemRect(Files()->item(row));
        if (twice)
            QTest::mouseDClick(Files()->viewport(), Qt::LeftButton, {}, r.center());
        else
            QTest::mouseClick(Files()->viewport(), Qt::LeftButton, {}, r.center());
    }

    fs::path drive, other, roms;
};

TEST_F(OpenROMViewTest, ShowsTheDesignAndEveryControlInsideTheWindow) {
    backend->Show(OpenROM);
    QWidget* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Load ROM...");
    EXPECT_EQ(w->size(), QSize(kOpenROMWidth, kOpenROMHeight));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::black));

    auto* type = Find<QComboBox>(OpenROM, "Combo1");
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->isEnabled());
    EXPECT_EQ(type->currentText(), "NES ROMS (*.NES)");
    auto* label = Find<QLabel>(OpenROM, "Label3");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Disk Drive...");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));

    // Nothing lies outside the inner area, the five flag boxes included, and
    // the flag boxes overlap no other control.
    const QList<QWidget*> controls =
        w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Guards the loops below, which would pass without checking anything if the window had no
    // children.
    ASSERT_GE(controls.size(), 15);
    for (QWidget* c : controls) {
        EXPECT_TRUE(w->rect().contains(c->geometry())) << c->objectName().toStdString();
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    }
    for (const char* name :
         {"Info_Valido", "Info_MirrorV", "Info_Batt", "Info_Trainer", "Info_FourScr"}) {
        QWidget* box = Find<QWidget>(OpenROM, name);
        ASSERT_NE(box, nullptr) << name;
        for (QWidget* c : controls) {
            // Flag boxes are not compared with one another, only with the other controls.
            if (c == box || c->objectName().startsWith("Info_")) continue;
            EXPECT_FALSE(c->geometry().intersects(box->geometry()))
                << name << " over " << c->objectName().toStdString();
        }
    }
}

// The flag boxes are ordinary check boxes, only read: a tick in a box shows a
// flag set, an empty box one clear, and the caption is readable on black.
TEST_F(OpenROMViewTest, FlagBoxesLookLikeReadOnlyCheckBoxes) {
    backend->Show(OpenROM);
    for (const char* name :
         {"Info_Valido", "Info_MirrorV", "Info_Batt", "Info_Trainer", "Info_FourScr"}) {
        SCOPED_TRACE(name);
        auto* box = Find<QCheckBox>(OpenROM, name);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isTristate());
        EXPECT_TRUE(box->isEnabled()); // not greyed out
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
        const QColor text = box->palette().color(QPalette::WindowText);
        const QColor back = box->parentWidget()->palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so a gap above 128 means more than half the range; white
        // on black gives 255.
        EXPECT_GT(std::abs(text.lightness() - back.lightness()), 128);

        // Sets the widget directly, bypassing the model, since only the drawing is being compared
        // here.
        box->setChecked(false);
        const QImage unchecked = box->grab().toImage();
        box->setChecked(true);
        const QImage checked = box->grab().toImage();
        ASSERT_EQ(checked.size(), unchecked.size());
        // Each differing pixel adds one. The equal sizes asserted above keep the pixel coordinates
        // valid in both images.
        int differing = 0;
        for (int y = 0; y < checked.height(); ++y)
            for (int x = 0; x < checked.width(); ++x)
                differing += checked.pixel(x, y) != unchecked.pixel(x, y);
        EXPECT_GE(differing, 10) << "checked and unchecked look alike";
    }
}

// Follows changes from model to widgets: each step alters the model in code, and the widgets must
// show it with no user input.
TEST_F(OpenROMViewTest, ModelChangesReachTheWidgets) {
    backend->Show(OpenROM);
    ASSERT_NE(Files(), nullptr);
    EXPECT_EQ(Drives()->currentText().toStdString(), drive.string());
    EXPECT_EQ(Drives()->count(), 3); // "/", drive, other
    ASSERT_NE(Folders()->currentItem(), nullptr);
    EXPECT_EQ(Folders()->currentItem()->text(0).toStdString(), drive.string());
    EXPECT_NE(FolderItem("Roms"), nullptr);
    // The .nes files are in Roms, not in the drive's root, so the list starts empty.
    EXPECT_TRUE(FileNames().isEmpty());

    OpenROM.Directorios.SetPath(roms.string());
    // notes.txt is filtered out although both upper and lower case extensions pass. The order
    // ignores case: "game.nes" comes first because '.' sorts before '2', whereas a plain byte
    // order would put "GAME2.NES" ahead.
    EXPECT_EQ(FileNames(), QStringList({"game.nes", "GAME2.NES"}));
    EXPECT_EQ(Folders()->currentItem()->text(0), "Roms");
    EXPECT_EQ(Folders()->currentItem()->parent()->text(0).toStdString(), drive.string());

    // Row 1 is GAME2.NES, whose flag byte 0x0A has the battery bit set and the mirroring bit
    // clear.
    OpenROM.Archivos.ClickItem(1);
    EXPECT_EQ(Files()->currentRow(), 1);
    auto* battery = Find<QCheckBox>(OpenROM, "Info_Batt");
    auto* mirror = Find<QCheckBox>(OpenROM, "Info_MirrorV");
    EXPECT_TRUE(battery->isChecked());
    EXPECT_FALSE(mirror->isChecked());

    // Changing the drive must carry through to the folder and then to the files; other holds none,
    // so the list empties.
    OpenROM.Unidades.SetDrive(other.string());
    EXPECT_EQ(Drives()->currentText().toStdString(), other.string());
    EXPECT_TRUE(FileNames().isEmpty());
}

// The opposite direction: input on the widgets must reach the model, the ROM_ globals and finally
// the settings.
TEST_F(OpenROMViewTest, ClicksOnTheWidgetsRunTheHandlers) {
    backend->Show(OpenROM);
    ClickFolder("Roms");
    EXPECT_EQ(OpenROM.Directorios.Path(), roms.string());
    ASSERT_EQ(FileNames(), QStringList({"game.nes", "GAME2.NES"}));

    ClickFile(0);
    // The recorded name is in upper case, while the path keeps the spelling on disk, which a
    // case-sensitive file system needs to find the file.
    EXPECT_EQ(ROM_FileName, "GAME.NES");
    EXPECT_EQ(ROM_OpenPath, (roms / "game.nes").string());
    EXPECT_TRUE(Find<QCheckBox>(OpenROM, "Info_Valido")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(OpenROM, "Info_MirrorV")->isChecked());

    // The flag boxes only show; a click on one changes nothing.
    auto* mirror = Find<QCheckBox>(OpenROM, "Info_MirrorV");
    QTest::mouseClick(mirror, Qt::LeftButton);
    EXPECT_TRUE(OpenROM.Info_MirrorV.Value());
    EXPECT_TRUE(mirror->isChecked());

    // Arrow keys move through the list and click each file reached.
    Files()->setFocus();
    // Row 0 is current from the click above, so Down lands on row 1.
    QTest::keyClick(Files(), Qt::Key_Down);
    EXPECT_EQ(ROM_FileName, "GAME2.NES");
    EXPECT_FALSE(Find<QCheckBox>(OpenROM, "Info_MirrorV")->isChecked());

    // Going up to the drive's root through the tree.
    ClickFolder(QString::fromStdString(drive.string()));
    EXPECT_EQ(OpenROM.Directorios.Path(), drive.string());

    // Choosing a drive in the box.
    Drives()->setFocus();
    const int index = Drives()->findText(QString::fromStdString(other.string()));
    ASSERT_GE(index, 0);
    // Qt emits activated only for a choice by the user, not when code sets the index, so the
    // signal is raised by hand to stand for one. The drive and its folder must both follow.
    emit Drives()->activated(index);
    EXPECT_EQ(OpenROM.Unidades.Drive(), other.string());
    EXPECT_EQ(OpenROM.Directorios.Path(), other.string());

    // The load button closes with "SI" even though the drive just chosen has no file to select,
    // and it stores the current folder as Lastdir.
    QTest::mouseClick(Find<QPushButton>(OpenROM, "Boton_Abrir"), Qt::LeftButton);
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_FALSE(OpenROM.Visible);
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(Ini_Read("General", "Lastdir"), other.string());
}

// Taking the keyboard focus is no click: no file is recorded until an arrow
// key reaches one, and then the first one is.
TEST_F(OpenROMViewTest, FocusOnTheFileListChoosesNoFile) {
    backend->Show(OpenROM);
    // Without an active window, setFocus would not deliver the focus events this test depends on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    OpenROM.Directorios.SetPath(roms.string());
    QCoreApplication::processEvents();
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason}) {
        SCOPED_TRACE(reason);
        // Moves the focus away first, so that each pass gives the list a fresh focus-in event with
        // its own reason.
        Folders()->setFocus(Qt::OtherFocusReason);
        Files()->setFocus(reason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(Files()->hasFocus());
        EXPECT_EQ(ROM_FileName, "");
        EXPECT_EQ(OpenROM.Archivos.ListIndex(), -1);
        EXPECT_EQ(Files()->currentRow(), -1);
    }
    // With no current row, Down must reach row 0, not skip to row 1.
    QTest::keyClick(Files(), Qt::Key_Down);
    EXPECT_EQ(ROM_FileName, "GAME.NES");
    EXPECT_EQ(OpenROM.Archivos.ListIndex(), 0);
}

TEST_F(OpenROMViewTest, ModalShowEndsWithADoubleClick) {
    QObject scope; // the timers go with the test
    bool acted = false;
    // A zero timer fires once the modal event loop is running, which is the only chance to act, as
    // ShowModal blocks the test itself.
    QTimer::singleShot(0, &scope, [&] {
        acted = true;
        ClickFolder("Roms");
        // The first press and release of a double click make a click of their own.
        ClickFile(1);
        ClickFile(1, true);
    });
    // Should the double click go astray, the window is closed so the test ends.
    QTimer::singleShot(3000, &scope, [&] {
        if (OpenROM.Visible) backend->Hide(OpenROM);
    });
    backend->ShowModal(OpenROM);
    // Shows that the queued input really ran, so the result is not just that of a window closed by
    // the fallback timer.
    EXPECT_TRUE(acted);
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_EQ(ROM_FileName, "GAME2.NES");
    EXPECT_TRUE(OpenROM.Created); // hidden, not destroyed
}

// Escape is the cancel button wherever the focus is; Return presses the
// button with the focus, else loads the selected file as a double click
// would, except in the folder list, where it opens the folder as before.
TEST_F(OpenROMViewTest, EscapeAndReturnAsInEveryDialog) {
    struct Case {
        const char* what;
        const char* focus; // the control with the focus
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool fileSelected;
        const char* tag; // "" when the window stays up
    };
    // Keypad Enter arrives with the keypad modifier set and must still count as plain Return,
    // while Ctrl or Shift turns the key into something the window ignores. The load button gives
    // "SI" even with no file, because there Return presses the button itself.
    const Case cases[] = {
        {"Return on a selected file", "Archivos", Qt::Key_Return, {}, true, "SI"},
        {"keypad Enter on a selected file", "Archivos", Qt::Key_Enter, Qt::KeypadModifier, true,
         "SI"},
        {"Return on the drive box", "Unidades", Qt::Key_Return, {}, true, "SI"},
        {"Return without a file", "Archivos", Qt::Key_Return, {}, false, ""},
        {"Return in the folder list", "Directorios", Qt::Key_Return, {}, true, ""},
        {"Return on the cancel button", "Boton_Cancel", Qt::Key_Return, {}, true, "NO"},
        {"Return on the load button, no file", "Boton_Abrir", Qt::Key_Return, {}, false, "SI"},
        {"Ctrl+Return", "Archivos", Qt::Key_Return, Qt::ControlModifier, true, ""},
        {"Escape in the file list", "Archivos", Qt::Key_Escape, {}, true, "NO"},
        {"Escape in the folder list", "Directorios", Qt::Key_Escape, {}, false, "NO"},
        {"Escape on the drive box", "Unidades", Qt::Key_Escape, {}, false, "NO"},
        {"Escape on the load button", "Boton_Abrir", Qt::Key_Escape, {}, true, "NO"},
        {"Shift+Escape", "Archivos", Qt::Key_Escape, Qt::ShiftModifier, true, ""},
    };
    // All cases share one window that is hidden between them and not rebuilt, so the tag, file
    // name and list selection are reset each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenROM.Tag.clear();
        ROM_FileName.clear();
        backend->Show(OpenROM);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        OpenROM.Directorios.SetPath(roms.string());
        QCoreApplication::processEvents();
        OpenROM.Archivos.SetListIndex(-1); // as the last case left it otherwise
        if (c.fileSelected) ClickFile(1);
        auto* target = Window()->findChild<QWidget*>(c.focus);
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        // Confirms the focus really moved; the window's handling of Return depends on which
        // control has it.
        ASSERT_EQ(Window()->focusWidget(), target);

        QTest::keyClick(target, c.key, c.mods);
        QCoreApplication::processEvents();

        EXPECT_EQ(OpenROM.Tag, c.tag);
        const bool stays = std::string(c.tag).empty();
        EXPECT_EQ(OpenROM.Visible, stays);
        EXPECT_EQ(Window()->isVisible(), stays);
        EXPECT_TRUE(OpenROM.Created); // hidden, never destroyed
        // The key must neither choose a file nor drop the one clicked, whichever way the window
        // ends.
        EXPECT_EQ(ROM_FileName, c.fileSelected ? "GAME2.NES" : "");
        if (std::string(c.tag) == "SI") {
            EXPECT_EQ(Ini_Read("General", "Lastdir"), roms.string());
        }
        // Closes the window in the cases where the key left it open, so the next one starts from a
        // hidden window.
        backend->Hide(OpenROM);
    }
}

// In a modal show, Escape ends it as the cancel button would.
TEST_F(OpenROMViewTest, EscapeEndsAModalShow) {
    QObject scope; // the timers go with the test
    bool pressed = false;
    QTimer::singleShot(0, &scope, [&] {
        // A failed assertion leaves only this lambda; pressed then stays false and the timer below
        // ends the modal show.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        pressed = true;
        QTest::keyClick(Window(), Qt::Key_Escape);
    });
    QTimer::singleShot(3000, &scope, [&] {
        if (OpenROM.Visible) backend->Hide(OpenROM);
    });
    backend->ShowModal(OpenROM);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(OpenROM.Tag, "NO");
    EXPECT_TRUE(OpenROM.Created);
}

// Contrasts two ways of leaving: the load button hides the window and keeps its selection, while
// closing by the frame destroys it, so the next Show builds a new one.
TEST_F(OpenROMViewTest, ClosingByTheFrameStartsAfreshNextTime) {
    backend->Show(OpenROM);
    ClickFolder("Roms");
    ClickFile(0);
    QTest::mouseClick(Find<QPushButton>(OpenROM, "Boton_Abrir"), Qt::LeftButton);
    ASSERT_EQ(OpenROM.Tag, "SI");

    backend->Show(OpenROM);
    EXPECT_EQ(Files()->currentRow(), 0); // as the user left it
    Window()->close();
    // Deferred deletions are delivered explicitly here, as the test has not returned to an event
    // loop that would carry them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(OpenROM.Created);
    // The tag was "SI" from the earlier load, so this also shows that a stale answer does not
    // survive a cancelled window.
    EXPECT_NE(OpenROM.Tag, "SI");

    backend->Show(OpenROM);
    // The folder of the last load is remembered across the rebuild, but the file selection is not.
    EXPECT_EQ(OpenROM.LastFolder, roms.string());
    EXPECT_EQ(FileNames(), QStringList({"game.nes", "GAME2.NES"}));
    EXPECT_EQ(Files()->currentRow(), -1);
}

// Checks placement for three windows in two situations: with room around the main window, and with
// the main window in a corner of the screen.
TEST_F(OpenROMViewTest, WindowsOpenCentredOnTheMainWindowAndOnTheScreen) {
    RegisterMainWindowView(*backend);
    backend->Show(Emu);
    QWidget* main = backend->WidgetOf(Emu);
    ASSERT_NE(main, nullptr);
    const QRect area = main->screen()->availableGeometry();

    // The leading :: is needed because the fixture's Window() method hides the type of the same
    // name inside the test.
    for (::Window* model : std::initializer_list<::Window*>{&OpenROM, &Teclas, &AcercaDe}) {
        SCOPED_TRACE(model->Caption());
        // In the middle of the screen: centred on the main window.
        main->move(area.center() - main->rect().center());
        QCoreApplication::processEvents();
        backend->Show(*model);
        QWidget* w = backend->WidgetOf(*model);
        ASSERT_NE(w, nullptr);
        // Centres are compared with a tolerance of 2 pixels in all, x and y added together, as
        // halving odd sizes rounds.
        const QPoint offset = w->frameGeometry().center() - main->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
        EXPECT_EQ(w->parentWidget(), main);
        // A new window next to the top-left corner: moved onto the screen.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main->move(area.topLeft());
        QCoreApplication::processEvents();
        backend->Show(*model);
        // The earlier widget was destroyed, so the pointer has to be fetched again before use.
        w = backend->WidgetOf(*model);
        ASSERT_NE(w, nullptr);
        // A window larger than the main one and centred on it here would begin beyond the screen's
        // edge, so the whole frame, title bar included, must have been moved inside.
        EXPECT_TRUE(area.contains(w->frameGeometry())) << w->y();
        backend->Hide(*model);
    }
}

} // namespace
