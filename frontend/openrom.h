// The ROM browser OpenROM: the user picks a cartridge image; the Load ROM
// command shows it modally and loads only when its Tag reads "SI".
#pragma once

#include <string>

#include "platform/controls.h"
#include "platform/listcontrols.h"

struct OpenROMWindow : Window {
    OpenROMWindow();

    Label Label1{"Folder..."};
    FolderList Directorios;
    Label Label2{"File..."};
    FileList Archivos{"*.nes"};
    Label Label3{"Disk Drive..."};
    DriveList Unidades;
    Label Label4{"File Type..."};
    ComboBox Combo1{"NES ROMS (*.NES)", false};
    Button Boton_Abrir{"Load this baby up..."};
    Button Boton_Cancel{"Neh, just close this window down..."};
    // Header flags of the file last clicked; display only.
    CheckBox Info_Valido{"Valid ROM"};
    CheckBox Info_MirrorV{"Mirror Vert."};
    CheckBox Info_Batt{"Battery"};
    CheckBox Info_Trainer{"Trainer"};
    CheckBox Info_FourScr{"4 Screens"};

    // The folder read from the settings when the window was created.
    std::string LastFolder;
    // Where the drive list is read from; tests point it at a table of their own.
    std::string MountsTable = kMountsTable;
};

extern OpenROMWindow OpenROM;

// Events (the constructor wires them to the controls).
void OpenROM_Load();
// Every showing: the lists are read again, keeping what is selected.
void OpenROM_Activate();
// The window is being destroyed by its frame's close box: the next showing
// starts afresh, and the caller, reading Tag, sees no "SI".
void OpenROM_Unload();
void OpenROM_Unidades_Change();
void OpenROM_Directorios_Change();
void OpenROM_Archivos_Click();
void OpenROM_Archivos_DblClick();
void OpenROM_Boton_Abrir_Click();
void OpenROM_Boton_Cancel_Click();
// Escape is the cancel button. Return, with a file selected, does what a
// double click on that file does; with none it does nothing.
void OpenROM_DialogKeyDown(DialogKey key);

// What a click on the file at `path` and then on the open button record, for
// a cartridge chosen outside the browser (the command line, a drop): the
// ROM_* names and the header, the file's folder as the last folder in the
// settings, and the result "SI".
void OpenROM_ChooseFile(const std::string& path);

// Re-reads the header of the file just recorded so that the ROM_* fields
// describe it, and shows its flags in the Info_* boxes.
void OpenROM_ShowInfo();
