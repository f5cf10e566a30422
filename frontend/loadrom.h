// The load command: reads the chosen image, places it when this release can
// run it, and shows the outcome on the main window.
#pragma once

#include <string>

// The file name (as ROM_FileName records it) of the cartridge whose banks
// are in memory; empty until one is placed. A load that fails keeps it, as
// it keeps the cartridge.
extern std::string ROM_LoadedName;

// Places the loaded image's banks, resets the processor, marks the
// cartridge ready and sets the Machine menu for a stopped game.
void ROM_MapCartridge();
void Emu_LoadROM();
// Whether the last Emu_LoadROM placed its cartridge (false after either box).
extern bool LoadROM_Placed;
