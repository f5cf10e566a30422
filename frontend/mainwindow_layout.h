// The main window Emu as the other Parts see it: its menus, status bar and
// status icons as control state. The commands behind the entries live in
// frontend/mainwindow.h; code below the main window reaches a command only
// through its entry's Click, so it needs this header alone.
#pragma once

#include "frontend/video/window_size.h"
#include "platform/controls.h"

struct EmuWindow : Window {
    EmuWindow();

    // "&Main"
    MenuEntry Menu_File{"&Main"};
    MenuEntry Menu_File_Open{"&Load ROM...", true, false, true, "Ctrl+L"};
    MenuEntry Menu_Free{"Free ROM..."};
    MenuEntry menu_traco2{"-"};
    MenuEntry menuEnviar{"Send ...", false};
    MenuEntry Menu_File_Exit{"&Quit", true, false, true, "F9"};
    // Added after the design's entries: the cartridges opened last, most
    // recent first (frontend/recent.h). Disabled while the list is empty.
    MenuEntry menu_recent_traco{"-"};
    MenuEntry Menu_File_Recent{"Recent ROMs", false};
    MenuEntry Menu_File_RecentFile[8] = {
        MenuEntry{"", true, false, false}, MenuEntry{"", true, false, false},
        MenuEntry{"", true, false, false}, MenuEntry{"", true, false, false},
        MenuEntry{"", true, false, false}, MenuEntry{"", true, false, false},
        MenuEntry{"", true, false, false}, MenuEntry{"", true, false, false}};
    // "&Machine"
    MenuEntry Menu_Emu{"&Machine"};
    MenuEntry Menu_Emu_Start{"Start", false};
    MenuEntry Menu_Emu_Pause{"Pause", false, false};
    MenuEntry Menu_Emu_Reset{"&Reset", false};
    MenuEntry Menu_Emu_Debugg{"&Debugger", false};
    // Added after the design's entries: save states, enabled once a
    // cartridge is placed; the slot entries form the "State Slot" submenu
    // and are checked one at a time.
    MenuEntry Menu_Emu_SaveState{"Save State", false, false, true, "F5"};
    MenuEntry Menu_Emu_LoadState{"Load State", false, false, true, "F7"};
    MenuEntry Menu_Emu_StateSlot{"State Slot", false};
    MenuEntry Menu_Emu_Slot[9] = {
        {"Slot 1", false, true, true, "1"},  {"Slot 2", false, false, true, "2"},
        {"Slot 3", false, false, true, "3"}, {"Slot 4", false, false, true, "4"},
        {"Slot 5", false, false, true, "5"}, {"Slot 6", false, false, true, "6"},
        {"Slot 7", false, false, true, "7"}, {"Slot 8", false, false, true, "8"},
        {"Slot 9", false, false, true, "9"}};
    // Added after the design's entries and the save states: the keys and
    // gamepad buttons of the joypad (frontend/input/keyconfig.h).
    MenuEntry Menu_Emu_ConfigKeys{"Configure Keys..."};
    // Added after the keys: rewind while Backspace is held, and the "Movie"
    // submenu (frontend/time/timecommands.h); enabled once a cartridge is
    // placed, each entry only when it can act.
    MenuEntry Menu_Emu_Rewind{"Rewind", false, false, true, "Backspace"};
    MenuEntry Menu_Emu_Movie{"Movie", false};
    MenuEntry Menu_Emu_RecordMovie{"Record Movie...", false};
    MenuEntry Menu_Emu_PlayMovie{"Play Movie...", false};
    MenuEntry Menu_Emu_StopMovie{"Stop Movie", false};
    // "&Video"
    MenuEntry Menu_Video{"&Video"};
    MenuEntry menu_pal_select{"Pallete", true, false, false};
    MenuEntry menu_pal1{"VS Excite Bike"};
    MenuEntry menu_pal2{"LCD Screen "};
    MenuEntry menu_pal3{"Black && White "};
    MenuEntry menu_pal4{"Red Pallete"};
    MenuEntry menu_pal5{"Ostrander    [Pellwort ]"};
    MenuEntry menu_pal6{"Halvard [Sarvello]"};
    MenuEntry menu_pal7{"Brisco   [Dunmere]"};
    MenuEntry menu_pal8{"Quillaro Personal "};
    MenuEntry Menu_Video_DobleBuff{"Double Buffering", true, true};
    MenuEntry Menu_Video_Mask{"Use Video Mask", true, true};
    MenuEntry Menu_Video_Modo2X{"Modo 2X (req. doble buffer)", true, true, false};
    MenuEntry Menu_Video_Dirty{"Dirty Rectangle (solo en 2X)", true, true, false};
    // Added after the design's entries: pacing to the console's frame rate.
    MenuEntry Menu_Video_RealSpeed{"Real &Speed (60 fps)"};
    // Added after real speed: larger pictures (frontend/video/window_size.h).
    MenuEntry Menu_Video_Size{"Window Size"}; // the submenu of the four sizes
    MenuEntry Menu_Video_SizeOriginal{"Original Window", true, true};
    MenuEntry Menu_Video_Size2{"Picture 2x"};
    MenuEntry Menu_Video_Size3{"Picture 3x"};
    MenuEntry Menu_Video_Size4{"Picture 4x"};
    MenuEntry Menu_Video_FullScreen{"Full Screen", true, false, true, "F11"}; // and Alt+Enter
    MenuEntry Menu_Video_FillScreen{"Fill Screen"};
    MenuEntry Menu_Video_TVAspect{"TV Aspect (8:7)"};
    // Added after the design's entries: the shown picture as a PNG file;
    // enabled while a cartridge is in place, as the save states are.
    MenuEntry Menu_Video_Screenshot{"Save Screenshot", false, false, true, "F12"};
    // "&Help"
    MenuEntry menu_help{"&Help"};
    MenuEntry menu_help_disabled{"Help"};
    MenuEntry Menu_Help_Keys{"&Keys"};
    MenuEntry Menu_Help_About{"&About", true, false, true, "F1"};

    MenuEntry* PaletteEntry(int n); // menu_pal1 .. menu_pal8 for n = 1..8
    // Menu_Video_SizeOriginal for kOriginalWindow, Menu_Video_Size2 .. 4 for 2..4.
    MenuEntry* SizeEntry(int size);

    // How the picture is shown: the Original window unless the user asks
    // for another size or full screen.
    PictureMode ScreenMode;

    // Status bar
    Label label1{"FrameSkip : "};
    Label lblfrmskp{"0"};
    Label Label3{""};
    Label Label2{" CPU Status :"};
    Label Label5{""};
    Label Label4{"    Palette : ", false};
    Label lblpal{" wpal", false};

    // Added: a short note over the screen ("State 3 saved", "Saved
    // NAME.png"), hidden again after kNoteMilliseconds (frontend/video/note.h).
    Label lblnote{"", false};
    // Added: "REC 1234" or "PLAY 1234 / 5000" at the right of the status
    // line while a movie records or plays; hidden otherwise.
    Label lblmovie{"", false};

    // Status icons: exactly one is shown at a time.
    Picture imgload, imgstop, imgpause, imgplay;
};

extern EmuWindow Emu;

// Shows one status icon and hides the other three.
void ShowStatusIcon(Picture& icon);
