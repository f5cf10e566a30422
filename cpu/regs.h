// The executor's view of the processor: the registers it holds in locals
// while it loops, the bus, and the few helpers that both the addressing
// modes (cpu/addressing.h) and the operations (cpu/operations.h) use.
// Included only by the executor; everything is inline so that the
// instruction loop calls nothing but NES_Read and NES_Write.
#pragma once

#include <cstdint>

#include "cpu/internal.h"
#include "ppu/bus.h"

#if defined(__GNUC__)
#define CPU_INLINE inline __attribute__((always_inline))
#else
#define CPU_INLINE inline
#endif

namespace cpu {

// The processor state as CPU_Run holds it while it loops: locals, so that
// the compiler keeps them in registers. They are written back to the
// globals before anything outside the executor can look at them and read
// again after anything that may change them: NES_Write (DMA adds 513
// cycles; a palette write lets window events run, and a command run there
// may reset the processor or start another loop), the faults and the
// return. NES_Read looks at none of them and changes none.
struct Regs {
    int32_t pc;
    int16_t cycles;
    int16_t a, x, y, s;
    int16_t n, v, b, d, i, z, c;
    int32_t ea;
    int16_t op, bo;

    CPU_INLINE void Publish() const {
        CPU_PC = pc;
        CPU_Cycles = cycles;
        CPU_A = a, CPU_X = x, CPU_Y = y, CPU_S = s;
        Flag_N = n, Flag_V = v, Flag_B = b, Flag_D = d, Flag_I = i, Flag_Z = z, Flag_C = c;
        EffAddr = ea;
        CurOpcode = op;
        BranchOffset = bo;
    }
    CPU_INLINE void Reload() {
        // A command run inside the write's event pump may have set CPU_PC
        // itself; the fetch must still stay inside memory.
        pc = CPU_PC & 0xFFFF;
        cycles = CPU_Cycles;
        a = CPU_A, x = CPU_X, y = CPU_Y, s = CPU_S;
        n = Flag_N, v = Flag_V, b = Flag_B, d = Flag_D, i = Flag_I, z = Flag_Z, c = Flag_C;
        ea = EffAddr;
        op = CurOpcode;
        bo = BranchOffset;
    }
};

// ---- The bus ------------------------------------------------------------------
// Every data operand is read once, at EffAddr; every data store and the
// write half of a read-modify-write is one NES_Write(EffAddr, ...). The stack
// and the BRK vector are CPU_Memory itself.
//
// With the console's memory map linked in, work RAM and program ROM are read
// here, exactly as NES_Read reads them (it has no side effects there), and
// only the other addresses make the call. The processor's own tests build
// the executor without QUILLARO_INLINE_BUS, so every data access reaches
// their logged flat bus.
CPU_INLINE int Read(const Regs& r) {
#if defined(QUILLARO_INLINE_BUS)
    const int32_t index = NES_MemoryIndex(r.ea);
    if (index >= 0) return CPU_Memory[index];
#endif
    return NES_Read(r.ea);
}
CPU_INLINE void Write(Regs& r, int value) {
    r.Publish();
    NES_Write(r.ea, static_cast<int16_t>(value));
    r.Reload();
}

// ---- Helpers ------------------------------------------------------------------
CPU_INLINE void SetNZ(Regs& r, int v) {
    r.n = FlagOf(v & 0x80);
    r.z = FlagOf(v == 0);
}
CPU_INLINE int Carry(const Regs& r) {
    return r.c ? 1 : 0;
}
CPU_INLINE int Signed(int byte) {
    return byte >= 0x80 ? byte - 256 : byte;
}
// Page 1, accessed directly; S wraps within 8 bits both ways.
CPU_INLINE void Push(Regs& r, int value) {
    CPU_Memory[0x100 + (r.s & 0xFF)] = static_cast<int16_t>(value & 0xFF);
    r.s = static_cast<int16_t>((r.s - 1) & 0xFF);
}
CPU_INLINE int Pull(Regs& r) {
    r.s = static_cast<int16_t>((r.s + 1) & 0xFF);
    return Byte(0x100 + r.s);
}
// Flags are tested as "nonzero is set", so a stray 1 composes like -1.
CPU_INLINE int Compose(const Regs& r) {
    return (r.n ? 0x80 : 0) | (r.v ? 0x40 : 0) | (r.b ? 0x10 : 0) | (r.d ? 0x08 : 0) |
           (r.i ? 0x04 : 0) | (r.z ? 0x02 : 0) | (r.c ? 0x01 : 0);
}
CPU_INLINE void Decompose(Regs& r, int p) {
    r.n = FlagOf(p & 0x80);
    r.v = FlagOf(p & 0x40);
    r.b = FlagOf(p & 0x10);
    r.d = FlagOf(p & 0x08);
    r.i = FlagOf(p & 0x04);
    r.z = FlagOf(p & 0x02);
    r.c = FlagOf(p & 0x01);
}

} // namespace cpu
