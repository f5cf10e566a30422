// The real main window, started as the program starts it, over a temporary
// program folder.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include "frontend/mainwindow.h"
#include "frontend/video/display.h"
#include "ppu/io.h"
#include "qt/mainwindow_view.h"
#include "qt/views.h"
#include "qt_fixture.h"

class MainWindowTest : public QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        // The program's state at start, also when tests share a process.
        Pad_Buttons = 0;
        Pant[0].Shown = false;
        RegisterAllWindowViews(*backend);
        Emu.Load = Emu_Load;
        backend->Show(Emu);
        window = static_cast<MainWindowView*>(backend->WidgetOf(Emu));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QWindow* Handle() { return window->windowHandle(); }

    // A key as the window system delivers it: to the window, then to its widgets.
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             const QString& text = {}, bool autoRepeat = false) {
        qt_handleKeyEvent(Handle(), type, key, mods, text, autoRepeat);
    }
    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        Key(QEvent::KeyPress, key, mods, text);
    }
    void Release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        Key(QEvent::KeyRelease, key, mods, text);
    }

    // The action of a menu entry, found by its menu's and its own caption.
    QAction* Action(const QString& menu, const QString& entry) {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text() != menu || !top->menu()) continue;
            for (QAction* a : top->menu()->actions())
                if (a->text() == entry) return a;
        }
        return nullptr;
    }

    MainWindowView* window = nullptr;
};
