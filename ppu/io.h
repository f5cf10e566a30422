// Picture-unit registers, video memory, sprite memory and the joypad port,
// all reached by the processor through NES_Read / NES_Write (ppu/bus.h).
#pragma once

#include <cstdint>

#include "ppu/bus.h"

extern uint8_t PPU_Ctrl1;   // $2000: 0-1 name table, 2 step 32, 3 sprite table, 4 bg table, 7 NMI
extern uint8_t PPU_Ctrl2;   // $2001: 3 background shown, 4 sprites shown
extern uint8_t PPU_Status;  // $2002: 7 vertical blank, 6 sprite 0 (set by the frame loop)

// The bits of the three registers above that anything reads or sets.
inline constexpr uint8_t kCtrl1NameTable = 0x03;       // the name table shown, 0 to 3
inline constexpr uint8_t kCtrl1Step32 = 0x04;          // the data port steps 32 (a column), not 1
inline constexpr uint8_t kCtrl1SpriteTable = 0x08;     // sprite tiles from pattern table 1
inline constexpr uint8_t kCtrl1BackgroundTable = 0x10; // background tiles from pattern table 1
inline constexpr uint8_t kCtrl1Nmi = 0x80;             // vertical blank raises the NMI
inline constexpr uint8_t kCtrl2ShowBackground = 0x08;
inline constexpr uint8_t kCtrl2ShowSprites = 0x10;
inline constexpr uint8_t kStatusSprite0 = 0x40;
inline constexpr uint8_t kStatusVBlank = 0x80;

// The eight registers by the low three bits of their address ($2000-$2007,
// repeated every 8 bytes up to $3FFF), as the read and write decoders take them.
enum PPURegister : int {
    kRegCtrl1 = 0,      // $2000, write only
    kRegCtrl2 = 1,      // $2001, write only
    kRegStatus = 2,     // $2002, read only
    kRegSpriteAddr = 3, // $2003, write only
    kRegSpriteData = 4, // $2004
    kRegScroll = 5,     // $2005, not emulated
    kRegVramAddr = 6,   // $2006, write only
    kRegVramData = 7,   // $2007
};
extern int16_t SPR_Addr;    // $2003/$2004 index, saturates at 255
extern int32_t VRAM_Addr;   // $2006/$2007 address
extern int16_t VRAM_ReadSkip;  // boolean: the next $2007 read returns 0
extern uint8_t Pad_Buttons;    // bit 0 A, 1 B, 2 Select, 3 Start, 4 Up, 5 Down, 6 Left, 7 Right
extern int32_t Pad_Shift;      // one-hot button selector of the next $4016 read
// Where $4016 reads the buttons from: Pad_Buttons, or, while a movie records
// or plays, the buttons it latched at the start of the frame, so that the
// game sees a key change only between frames.
extern const uint8_t* Pad_Port;
// Given the buttons of each $4016 read, returns those the read sees; rewind
// keeps them, and gives them back when it runs frames again. nullptr: none.
extern uint8_t (*Pad_ReadHook)(uint8_t buttons);

inline constexpr int kPPUMemorySize = 0x4000;
extern int16_t PPU_Memory[kPPUMemorySize];
extern int16_t SPR_RAM[256];

// Called by NES_Write for every write from $4018 up, which the machine drops;
// nullptr (the default) calls nothing. The headless runner watches the test
// cartridges' result bytes at $6000 through it: the write is still dropped.
extern void (*NES_DroppedWriteObserver)(int32_t address, uint8_t value);

// What NES_Read would return at address, without its side effects: false
// (value untouched) where reading changes the machine ($2002, $2004 and $2007
// with their repeats, $4016) and for addresses outside $0000-$FFFF.
bool NES_Peek(int32_t address, uint8_t& value);
