// The processor's memory map:
//   $0000-$07FF  work RAM, mirrored at $0800, $1000 and $1800
//   $2000-$2007  picture-unit registers, repeated every 8 bytes up to $3FFF
//   $4014        sprite DMA           $4016  joypad 1
//   $5000-$FFFF  reads CPU_Memory; writes from $4018 up are dropped
// Everything else reads 0 and ignores writes.
#include "ppu/io.h"

#include "cpu/cpu.h"
#include "ppu/tilecache.h"

uint8_t PPU_Ctrl1 = 0;
uint8_t PPU_Ctrl2 = 0;
uint8_t PPU_Status = 0;
int16_t SPR_Addr = 0;
int32_t VRAM_Addr = 0;
int16_t VRAM_ReadSkip = 0;
uint8_t Pad_Buttons = 0;
int32_t Pad_Shift = 0;
const uint8_t* Pad_Port = &Pad_Buttons;
uint8_t (*Pad_ReadHook)(uint8_t) = nullptr;

int16_t PPU_Memory[kPPUMemorySize] = {};
int16_t SPR_RAM[256] = {};

void (*NES_DroppedWriteObserver)(int32_t address, uint8_t value) = nullptr;

namespace {

constexpr int kPalette = 0x3F00;
constexpr int kSpritePalette = 0x3F10;

// The picture unit's address space repeats every 16 KB, so a data-port
// address of $4000 or more touches the entry it stands for. VRAM_Addr itself
// keeps the value the port arithmetic gives it; only the index is folded.
inline int Fold(int32_t a) {
    return a & (kPPUMemorySize - 1);
}

inline int32_t Step() {
    return (PPU_Ctrl1 & kCtrl1Step32) ? 32 : 1;
}

// SPR_Addr saturates at 255 rather than wrapping; clamping the index also
// keeps a value stored there by other code inside SPR_RAM.
inline int SpriteIndex() {
    return SPR_Addr < 0 ? 0 : (SPR_Addr > 255 ? 255 : SPR_Addr);
}
inline void AdvanceSprite(int i) {
    SPR_Addr = static_cast<int16_t>(i < 255 ? i + 1 : 255);
}

bool IsBackgroundTransparent(int a) {
    return a == 0x3F00 || a == 0x3F04 || a == 0x3F08 || a == 0x3F0C;
}
bool IsSpriteTransparent(int a) {
    return a == 0x3F10 || a == 0x3F14 || a == 0x3F18 || a == 0x3F1C;
}

// The eight transparent entries hold one value and $3F10 is its master: a
// write to a background one is undone, a write to a sprite one sets all.
// A written entry in $3F00-$3F1F is copied to its seven mirrors up to $3FFF;
// the other entries changed by the group rule keep their old mirrors, which
// the tile cache and the renderers never read.
void WriteData(int value) {
    const int32_t a = VRAM_Addr;
    const int f = Fold(a);
    PPU_Memory[f] = static_cast<int16_t>(value);

    if (IsBackgroundTransparent(f)) {
        const int16_t master = PPU_Memory[kSpritePalette];
        for (int e = kPalette; e < kSpritePalette; e += 4)
            PPU_Memory[e] = master;
    } else if (IsSpriteTransparent(f)) {
        for (int e = kPalette; e < kPalette + 0x20; e += 4)
            PPU_Memory[e] = static_cast<int16_t>(value);
    }

    if (f >= kPalette && f < kPalette + 0x20)
        for (int k = 1; k < 8; ++k)
            PPU_Memory[f + 32 * k] = PPU_Memory[f];

    // The only triggers of the tile cache: the last colour of the first
    // background and the first sprite group.
    if (f == 0x3F03 || f == 0x3F13) PPU_BuildTileCache();

    int32_t next = static_cast<int32_t>(static_cast<uint32_t>(a) + Step());
    if (next > 0x7FFF) next -= 0x8000;
    VRAM_Addr = next;
}

int ReadData() {
    if (VRAM_ReadSkip) {
        VRAM_ReadSkip = 0;
        return 0;
    }
    const int32_t a = VRAM_Addr;
    const int r = PPU_Memory[Fold(a)];
    // No fold at $8000 on this path; unsigned arithmetic keeps a long run of
    // reads from overflowing.
    VRAM_Addr = static_cast<int32_t>(static_cast<uint32_t>(a) + Step());
    return r;
}

void WriteRegister(int reg, int value) {
    switch (reg) {
    case kRegCtrl1: PPU_Ctrl1 = static_cast<uint8_t>(value); break;
    case kRegCtrl2: PPU_Ctrl2 = static_cast<uint8_t>(value); break;
    case kRegSpriteAddr: SPR_Addr = static_cast<int16_t>(value); break;
    case kRegSpriteData: {
        const int i = SpriteIndex();
        SPR_RAM[i] = static_cast<int16_t>(value);
        AdvanceSprite(i);
        break;
    }
    case kRegVramAddr: // no first/second-write toggle: each write shifts the last low byte up
        VRAM_ReadSkip = -1;
        VRAM_Addr = (VRAM_Addr & 0xFF) * 256 + value;
        break;
    case kRegVramData: WriteData(value); break;
    default: break; // $2002 is read-only, $2005 (scrolling) is not emulated
    }
}

int ReadRegister(int reg) {
    switch (reg) {
    case kRegStatus: {
        const int r = PPU_Status;
        // Reading clears vertical blank and sprite 0.
        PPU_Status &= static_cast<uint8_t>(~(kStatusVBlank | kStatusSprite0));
        return r;
    }
    case kRegSpriteData: {
        const int i = SpriteIndex();
        const int r = SPR_RAM[i];
        AdvanceSprite(i);
        return r;
    }
    case kRegVramData: return ReadData();
    default: return 0;
    }
}

// Straight from CPU_Memory: the source page is not folded like work RAM.
void SpriteDMA(int page) {
    const int base = page * 256;
    for (int i = 0; i < 256; ++i)
        SPR_RAM[i] = static_cast<int16_t>(CPU_Memory[base + i] & 0xFF);
    CPU_Cycles = static_cast<int16_t>(CPU_Cycles + 513);
}

// Bit 6 is always set; bit 0 is the button that Pad_Shift selects. After
// eight reads the selector has left the low byte and stays at 512.
int ReadJoypad() {
    const int32_t s = Pad_Shift;
    const uint8_t buttons = Pad_ReadHook ? Pad_ReadHook(*Pad_Port) : *Pad_Port;
    const int r = ((s & 0xFF) & buttons) ? 65 : 64;
    Pad_Shift = (s >= 256) ? 512 : (s <= 0 ? 0 : s * 2);
    return r;
}

} // namespace

// Values are reduced to their low byte: the processor only ever passes bytes,
// and masking keeps every memory entry a byte whoever the caller is.
void NES_Write(int32_t address, int16_t value) {
    const int v = value & 0xFF;
    const uint32_t a = static_cast<uint32_t>(address); // negative addresses match nothing
    if (a < 0x2000) {
        CPU_Memory[a & 0x07FF] = static_cast<int16_t>(v);
    } else if (a < 0x4000) {
        WriteRegister(a & 7, v);
    } else if (a == 0x4014) {
        SpriteDMA(v);
    } else if (a == 0x4016) {
        Pad_Shift = 1; // strobe, whatever the value
    } else if (a >= 0x4018 && NES_DroppedWriteObserver) {
        NES_DroppedWriteObserver(address, static_cast<uint8_t>(v)); // seen, still dropped
    }
}

// Program ROM is tested second: immediate operands are read through here too.
int16_t NES_Read(int32_t address) {
    const int32_t index = NES_MemoryIndex(address);
    if (index >= 0) return CPU_Memory[index];
    const uint32_t a = static_cast<uint32_t>(address); // negative addresses match nothing
    if (a < 0x4000) return static_cast<int16_t>(ReadRegister(a & 7));
    if (a == 0x4016) return static_cast<int16_t>(ReadJoypad());
    return 0;
}

bool NES_Peek(int32_t address, uint8_t& value) {
    const int32_t index = NES_MemoryIndex(address);
    if (index >= 0) {
        value = static_cast<uint8_t>(CPU_Memory[index]);
        return true;
    }
    const uint32_t a = static_cast<uint32_t>(address);
    if (a > 0xFFFF) return false;
    if (a < 0x4000) {
        const int reg = static_cast<int>(a & 7);
        if (reg == kRegStatus || reg == kRegSpriteData || reg == kRegVramData) return false;
    } else if (a == 0x4016) {
        return false;
    }
    value = 0; // the write-only registers and the unmapped addresses
    return true;
}
