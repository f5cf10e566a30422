// Helpers shared by the executor, the interrupts and the status functions.
// All inline: the instruction loop makes no calls except NES_Read / NES_Write.
#pragma once

#include "cpu/cpu.h"

namespace cpu {

// A flag's stored value: -1 when set, 0 when clear.
inline int16_t FlagOf(bool set) {
    return set ? -1 : 0;
}

// Entries hold bytes; masking where an entry becomes an index or an address
// keeps every access inside its array even if something stored a wider value.
inline int Byte(int index) {
    return CPU_Memory[index] & 0xFF;
}

// Page 1, accessed directly; CPU_S wraps within 8 bits both ways.
inline void Push(int value) {
    CPU_Memory[0x100 + (CPU_S & 0xFF)] = static_cast<int16_t>(value & 0xFF);
    CPU_S = static_cast<int16_t>((CPU_S - 1) & 0xFF);
}
inline int Pull() {
    CPU_S = static_cast<int16_t>((CPU_S + 1) & 0xFF);
    return Byte(0x100 + CPU_S);
}

// Flags are tested as "nonzero is set", so a stray 1 composes like -1.
inline int16_t ComposeStatus() {
    return static_cast<int16_t>((Flag_N ? 0x80 : 0) | (Flag_V ? 0x40 : 0) | (Flag_B ? 0x10 : 0) |
                                (Flag_D ? 0x08 : 0) | (Flag_I ? 0x04 : 0) | (Flag_Z ? 0x02 : 0) |
                                (Flag_C ? 0x01 : 0));
}
inline void DecomposeStatus(int p) {
    Flag_N = FlagOf(p & 0x80);
    Flag_V = FlagOf(p & 0x40);
    Flag_B = FlagOf(p & 0x10);
    Flag_D = FlagOf(p & 0x08);
    Flag_I = FlagOf(p & 0x04);
    Flag_Z = FlagOf(p & 0x02);
    Flag_C = FlagOf(p & 0x01);
}

// The two program-ending faults: a message box, then the program ends.
[[noreturn]] void StopUnlisted(int opcode);
[[noreturn]] void StopDecimal(const char* text);

} // namespace cpu
