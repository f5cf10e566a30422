/*
 * Sets up the main window's title, size and extra full-screen shortcuts, finds the menu entry for
 * a palette number or picture size, and switches the status icons.
 */
#include "frontend/mainwindow_layout.h"

EmuWindow::EmuWindow() : Window("Quillaro 1.0.8 Tarnwick") {
    Width = 385;
    Height = 312;
    // The main Enter key and the keypad's.
    Menu_Video_FullScreen.AddShortcut("Alt+Return");
    Menu_Video_FullScreen.AddShortcut("Alt+Enter");
}

MenuEntry* EmuWindow::PaletteEntry(int n) {
    switch (n) {
    case 1: return &menu_pal1;
    case 2: return &menu_pal2;
    case 3: return &menu_pal3;
    case 4: return &menu_pal4;
    case 5: return &menu_pal5;
    case 6: return &menu_pal6;
    case 7: return &menu_pal7;
    case 8: return &menu_pal8;
    // Null for a number outside 1 to 8, so callers test the result first.
    default: return nullptr;
    }
}

MenuEntry* EmuWindow::SizeEntry(int size) {
    switch (size) {
    case kOriginalWindow: return &Menu_Video_SizeOriginal;
    case 2: return &Menu_Video_Size2;
    case 3: return &Menu_Video_Size3;
    case 4: return &Menu_Video_Size4;
    default: return nullptr;
    }
}

void ShowStatusIcon(Picture& icon) {
    // Only changes are passed on: the loop shows imgplay after every band.
    for (Picture* p : {&Emu.imgload, &Emu.imgstop, &Emu.imgpause, &Emu.imgplay}) {
        // Icons are compared by address: a Picture other than these members of Emu would hide them
        // all.
        const bool shown = p == &icon;
        if (p->Visible() != shown) p->SetVisible(shown);
    }
}
