// The processor's data accesses: the memory map of the console. Defined in
// ppu/io.cpp; the processor calls them as ordinary functions, so its tests can
// link a flat 64 KB bus of their own instead.
#pragma once

#include <cstdint>

void NES_Write(int32_t address, int16_t value);
int16_t NES_Read(int32_t address);

// The entry of CPU_Memory that NES_Read returns for an address in work RAM
// ($0000-$1FFF, folded onto $0000-$07FF) or in $5000-$FFFF, where reading has
// no side effect; -1 for every other address. NES_Read decodes those two
// ranges with it, and the executor reads them inline with it.
inline int32_t NES_MemoryIndex(int32_t address) {
    const uint32_t a = static_cast<uint32_t>(address); // negative addresses match nothing
    if (a < 0x2000) return static_cast<int32_t>(a & 0x07FF);
    if (a - 0x5000 <= 0xFFFF - 0x5000) return static_cast<int32_t>(a);
    return -1;
}
