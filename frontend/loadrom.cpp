/*
 * Reads the chosen image and, when its mapper and program can be placed, maps the banks and resets
 * the processor; either failure shows a box and leaves LoadROM_Placed false.
 */
#include "frontend/loadrom.h"

#include "cartridge/ines.h"
#include "cartridge/mapping.h"
#include "cpu/cpu.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "platform/system.h"

std::string ROM_LoadedName;

void ROM_MapCartridge() {
    ROM_PlaceBanks();
    // A click in the browser already overwrites ROM_FileName, so the name is copied here, once the
    // banks are in place.
    ROM_LoadedName = ROM_FileName;
    CPU_Reset();
    RomReady = kTrue;
    Emu.Menu_Emu_Start.SetEnabled(true);
    Emu.Menu_Emu_Pause.SetEnabled(false);
    Emu.Menu_Emu_Pause.SetChecked(false);
    Emu.Menu_Emu_Reset.SetEnabled(false);
}

bool LoadROM_Placed = false;

void Emu_LoadROM() {
    LoadROM_Placed = false;
    const bool read = ROM_ReadImage(true);
    if (!EmuRunning && !StopRequest) ShowStatusIcon(Emu.imgload);
    if (!read) {
        MsgBox("Error Opening (" + ROM_FileName + "), please check this file!.", "Sorry",
               MsgIcon::Critical);
        ShowStatusIcon(Emu.imgstop);
        return;
    }
    if (ROM_MapperSupported() && ROM_ProgramPlaceable()) {
        ROM_MapCartridge();
        LoadROM_Placed = true;
        CurrentBackend().FocusMainWindow();
        RedrawAll = kTrue;
        return;
    }
    MsgBox("Mapper Not Supported in this release, this game will not run!", "Not yet...",
           MsgIcon::None);
    ShowStatusIcon(Emu.imgstop);
}
