// The processor's data accesses: the memory map of the console. Defined in
// ppu/io.cpp; the processor calls them as ordinary functions, so its tests can
// link a flat 64 KB bus of their own instead.
#pragma once

#include <cstdint>

void NES_Write(int32_t address, int16_t value);
int16_t NES_Read(int32_t address);
