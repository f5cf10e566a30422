// Placing a cartridge in memory and the load command.
#pragma once

void ROM_MapCartridge();
void Emu_LoadROM();
