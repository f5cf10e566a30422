// Placing a cartridge's banks in memory. The load command that decides
// whether to place them, and what the window shows, is frontend/loadrom.h.
#pragma once

#include <cstdint>

// The mappers this release runs: 0, 3, 64 and 65, none with bank switching.
bool ROM_MapperSupported();
// Without bank switching only one or two program banks can be placed. Any
// other count (real mapper 64 and 65 images have more), or a file that ends
// inside its header, would leave the previous program, or nothing, under
// the reset vector.
bool ROM_ProgramPlaceable();
// Copies the program banks into CPU_Memory (one bank mirrored into both
// halves, two filling the window) and the last 8 KB of character data into
// PPU_Memory, and records the checksum of the image it placed (below).
// Touches nothing else.
void ROM_PlaceBanks();

// The CRC-32 of the image (program then character data) whose banks were
// placed last, which the states saved from it carry. Set by ROM_PlaceBanks.
extern uint32_t ROM_PlacedChecksum;
