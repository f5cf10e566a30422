// Picture-unit registers, video memory, sprite memory and the joypad port,
// all reached by the processor through NES_Read / NES_Write (ppu/bus.h).
#pragma once

#include <cstdint>

#include "ppu/bus.h"

extern uint8_t PPU_Ctrl1;   // $2000: 0-1 name table, 2 step 32, 3 sprite table, 4 bg table, 7 NMI
extern uint8_t PPU_Ctrl2;   // $2001: 3 background shown, 4 sprites shown
extern uint8_t PPU_Status;  // $2002: 7 vertical blank, 6 sprite 0 (set by the frame loop)
extern int16_t SPR_Addr;    // $2003/$2004 index, saturates at 255
extern int32_t VRAM_Addr;   // $2006/$2007 address
extern int16_t VRAM_ReadSkip;  // boolean: the next $2007 read returns 0
extern uint8_t Pad_Buttons;    // bit 0 A, 1 B, 2 Select, 3 Start, 4 Up, 5 Down, 6 Left, 7 Right
extern int32_t Pad_Shift;      // one-hot button selector of the next $4016 read

inline constexpr int kPPUMemorySize = 0x4000;
extern int16_t PPU_Memory[kPPUMemorySize];
extern int16_t SPR_RAM[256];
