// The addressing modes: where each opcode finds its operand. Each mode sets
// EffAddr (or BranchOffset) and moves PC past the operand bytes; the
// operation that follows (cpu/operations.h) reads or writes EffAddr.
#pragma once

#include "cpu/regs.h"

namespace cpu {

// CPU_PC wraps to 16 bits wherever it moves, so every direct read below stays
// inside CPU_Memory: the furthest is pc + 1 = 65536, the entry that is never
// written and reads 0. Operand and pointer bytes come straight from
// CPU_Memory; immediate operands are read later through the bus like every
// other data operand, at their own address.
template <int Mode> CPU_INLINE void Locate(Regs& r) {
    if constexpr (Mode == AM_IMPL) { // also the accumulator forms of the shifts
        return;
    } else if constexpr (Mode == AM_IMM) {
        r.ea = r.pc;
        r.pc = (r.pc + 1) & 0xFFFF;
    } else if constexpr (Mode == AM_REL) { // EffAddr keeps its value; $83 stores there
        const int lo = Byte(r.pc);
        r.bo = static_cast<int16_t>(lo >= 0x80 ? lo - 256 : lo);
        r.pc = (r.pc + 1) & 0xFFFF;
    } else if constexpr (Mode == AM_ZP || Mode == AM_ZPX || Mode == AM_ZPY) {
        const int lo = Byte(r.pc);
        if constexpr (Mode == AM_ZP) r.ea = lo;
        if constexpr (Mode == AM_ZPX) r.ea = (lo + r.x) & 0xFF;
        if constexpr (Mode == AM_ZPY) r.ea = (lo + r.y) & 0xFF;
        r.pc = (r.pc + 1) & 0xFFFF;
    } else if constexpr (Mode == AM_INDX) { // the pointer's high byte at $FF comes from $0100
        const int p = (Byte(r.pc) + r.x) & 0xFF;
        r.ea = Byte(p) + 256 * Byte(p + 1);
        r.pc = (r.pc + 1) & 0xFFFF;
    } else if constexpr (Mode == AM_INDY) { // likewise for a pointer at $FF
        const int lo = Byte(r.pc);
        r.ea = (Byte(lo) + 256 * Byte(lo + 1) + r.y) & 0xFFFF;
        r.pc = (r.pc + 1) & 0xFFFF;
    } else if constexpr (Mode == AM_ABS || Mode == AM_ABSX || Mode == AM_ABSY) {
        const int word = Byte(r.pc) + 256 * Byte(r.pc + 1);
        if constexpr (Mode == AM_ABS) r.ea = word;
        if constexpr (Mode == AM_ABSX) r.ea = (word + r.x) & 0xFFFF;
        if constexpr (Mode == AM_ABSY) r.ea = (word + r.y) & 0xFFFF;
        r.pc = (r.pc + 2) & 0xFFFF;
    } else if constexpr (Mode == AM_IND) { // $xxFF takes its high byte from the next page
        const int q = Byte(r.pc) + 256 * Byte(r.pc + 1);
        r.ea = Byte(q) + 256 * Byte(q + 1);
        r.pc = (r.pc + 2) & 0xFFFF;
    } else {
        static_assert(Mode == AM_NONE, "every addressing mode has a case");
    }
}

} // namespace cpu
