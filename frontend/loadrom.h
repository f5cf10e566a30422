// The load command: reads the chosen image, places it when this release can
// run it, and shows the outcome on the main window.
#pragma once

// Places the loaded image's banks, resets the processor, marks the
// cartridge ready and sets the Machine menu for a stopped game.
void ROM_MapCartridge();
void Emu_LoadROM();
