// What each instruction does once its addressing mode has set EffAddr or
// BranchOffset. Included only by the executor; everything is inline so that
// the instruction loop calls nothing but NES_Read and NES_Write.
//
// Every data operand is read once, at EffAddr; every data store and the
// write half of a read-modify-write is one NES_Write(EffAddr, ...). The stack
// and the BRK vector are CPU_Memory itself.
#pragma once

#include <cstdint>

#include "cpu/internal.h"
#include "cpu/opcode_data.h"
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

// ---- Addressing modes -----------------------------------------------------------
// CPU_PC wraps to 16 bits wherever it moves, so every direct read below stays
// inside CPU_Memory: the furthest is pc + 1 = 65536, the entry that is never
// written and reads 0. Operand and pointer bytes come straight from
// CPU_Memory; immediate operands are read later through the bus like every
// other data operand, at their own address.
template <int Mode> CPU_INLINE void Locate(Regs& r) {
    if constexpr (Mode == AM_IMPL) {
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

// ---- Operations -------------------------------------------------------------------
// The 152 listed opcodes share these 56; the opcode table's mnemonic picks one.
enum class Operation : uint8_t {
    // clang-format off
    Unlisted,
    LDA, LDX, LDY, STA, STX, STY,
    AND, ORA, EOR, ADC, SBC, CMP, CPX, CPY, BIT,
    INC, DEC, INX, INY, DEX, DEY,
    ASL, LSR, ROL, ROR,
    TAX, TAY, TXA, TYA, TSX, TXS,
    PHA, PLA, PHP, PLP,
    JMP, JSR, RTS, RTI,
    BPL, BMI, BVC, BVS, BCC, BCS, BNE, BEQ,
    CLC, SEC, CLI, SEI, CLD, SED, CLV, NOP,
    BRK,
    // clang-format on
};
// In the order of Operation, after Unlisted.
inline constexpr char kOperationNames[][4] = {
    "LDA", "LDX", "LDY", "STA", "STX", "STY", "AND", "ORA", "EOR", "ADC", "SBC", "CMP",
    "CPX", "CPY", "BIT", "INC", "DEC", "INX", "INY", "DEX", "DEY", "ASL", "LSR", "ROL",
    "ROR", "TAX", "TAY", "TXA", "TYA", "TSX", "TXS", "PHA", "PLA", "PHP", "PLP", "JMP",
    "JSR", "RTS", "RTI", "BPL", "BMI", "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ", "CLC",
    "SEC", "CLI", "SEI", "CLD", "SED", "CLV", "NOP", "BRK",
};
inline constexpr int kOperationCount = sizeof kOperationNames / sizeof kOperationNames[0];
static_assert(kOperationCount == static_cast<int>(Operation::BRK), "one name per operation");

constexpr Operation OperationOf(const OpcodeEntry& e) {
    if (e.AddrMode == AM_NONE) return Operation::Unlisted;
    for (int k = 0; k < kOperationCount; ++k) {
        const char* name = kOperationNames[k];
        if (name[0] == e.Mnemonic[0] && name[1] == e.Mnemonic[1] && name[2] == e.Mnemonic[2] &&
            e.Mnemonic[3] == 0)
            return static_cast<Operation>(k + 1);
    }
    return Operation::Unlisted;
}

// Every listed entry of the table names an operation the executor has, and
// every operation is used: a typing slip in either list fails the build.
constexpr bool EveryListedOpcodeHasAnOperation() {
    for (const OpcodeEntry& e : kOpcodes)
        if (e.AddrMode != AM_NONE && OperationOf(e) == Operation::Unlisted) return false;
    return true;
}
static_assert(EveryListedOpcodeHasAnOperation());
constexpr bool EveryOperationIsUsed() {
    for (int k = 1; k <= kOperationCount; ++k) {
        bool used = false;
        for (const OpcodeEntry& e : kOpcodes)
            used = used || OperationOf(e) == static_cast<Operation>(k);
        if (!used) return false;
    }
    return true;
}
static_assert(EveryOperationIsUsed());

// Decimal mode is not emulated: the program ends before the operand is read.
CPU_INLINE void Adc(Regs& r) {
    if (r.d) {
        r.Publish();
        StopDecimal("Not Implemented decimal ADC");
    }
    const int m = Read(r);
    const int c = Carry(r);
    const int sum = r.a + m + c;
    const int signedSum = Signed(r.a) + Signed(m) + c;
    r.c = FlagOf(sum > 0xFF);
    r.v = FlagOf(signedSum < -128 || signedSum > 127);
    r.a = static_cast<int16_t>(sum & 0xFF);
    SetNZ(r, r.a);
}
CPU_INLINE void Sbc(Regs& r) {
    if (r.d) {
        r.Publish();
        StopDecimal("Not implemented decimal SBC");
    }
    const int m = Read(r);
    const int borrow = 1 - Carry(r);
    const int diff = r.a - m - borrow;
    const int signedDiff = Signed(r.a) - Signed(m) - borrow;
    r.c = FlagOf(diff >= 0);
    r.v = FlagOf(signedDiff < -128 || signedDiff > 127);
    r.a = static_cast<int16_t>(diff & 0xFF);
    SetNZ(r, r.a);
}
CPU_INLINE void Compare(Regs& r, int reg) {
    const int d = reg - Read(r);
    r.c = FlagOf(d >= 0);
    r.z = FlagOf(d == 0);
    r.n = FlagOf(d & 0x80);
}
CPU_INLINE void Load(Regs& r, int16_t& reg) {
    reg = static_cast<int16_t>(Read(r));
    SetNZ(r, reg);
}
CPU_INLINE void Transfer(Regs& r, int16_t& to, int16_t from) {
    to = from;
    SetNZ(r, to);
}
CPU_INLINE void StepRegister(Regs& r, int16_t& reg, int delta) {
    reg = static_cast<int16_t>((reg + delta) & 0xFF);
    SetNZ(r, reg);
}
// The memory form writes once and then sets N and Z, as it always has: after
// the write, so the flags land on whatever state the write's events left.
CPU_INLINE void StepMemory(Regs& r, int delta) {
    const int v = (Read(r) + delta) & 0xFF;
    Write(r, v);
    SetNZ(r, v);
}

// Shifts and rotates: value in, result out; the caller picks A or memory.
template <Operation K> CPU_INLINE int Shift(Regs& r, int v) {
    int t;
    if constexpr (K == Operation::ASL) {
        r.c = FlagOf(v & 0x80);
        t = (v << 1) & 0xFF;
    } else if constexpr (K == Operation::LSR) {
        r.c = FlagOf(v & 0x01);
        t = v >> 1;
    } else if constexpr (K == Operation::ROL) {
        const int w = (v << 1) + Carry(r);
        r.c = FlagOf(w & 0x100);
        t = w & 0xFF;
    } else {
        const int w = v + 256 * Carry(r);
        r.c = FlagOf(v & 0x01);
        t = w >> 1;
    }
    SetNZ(r, t);
    return t;
}

// Branches: one more cycle when taken, none for crossing a page.
CPU_INLINE void Branch(Regs& r, bool taken) {
    if (taken) {
        r.pc = (r.pc + r.bo) & 0xFFFF;
        ++r.cycles;
    }
}

// What the opcode does once its mode has located the operand. K and Mode are
// known at compile time, so every case here but the chosen one vanishes.
// clang-format off
template <Operation K, int Mode> CPU_INLINE void Operate(Regs& r) {
    using O = Operation;
    switch (K) {
    // Loads and stores
    case O::LDA: Load(r, r.a); break;
    case O::LDX: Load(r, r.x); break;
    case O::LDY: Load(r, r.y); break;
    case O::STA: Write(r, r.a); break;
    case O::STX: Write(r, r.x); break;
    case O::STY: Write(r, r.y); break;

    // Logical and arithmetic
    case O::AND: r.a = static_cast<int16_t>(r.a & Read(r)); SetNZ(r, r.a); break;
    case O::ORA: r.a = static_cast<int16_t>(r.a | Read(r)); SetNZ(r, r.a); break;
    case O::EOR: r.a = static_cast<int16_t>(r.a ^ Read(r)); SetNZ(r, r.a); break;
    case O::ADC: Adc(r); break;
    case O::SBC: Sbc(r); break;
    case O::CMP: Compare(r, r.a); break;
    case O::CPX: Compare(r, r.x); break;
    case O::CPY: Compare(r, r.y); break;
    case O::BIT: {
        const int m = Read(r);
        r.n = FlagOf(m & 0x80);
        r.v = FlagOf(m & 0x40);
        r.z = FlagOf((r.a & m) == 0);
        break;
    }

    // Increments and decrements
    case O::INC: StepMemory(r, +1); break;
    case O::DEC: StepMemory(r, -1); break;
    case O::INX: StepRegister(r, r.x, +1); break;
    case O::INY: StepRegister(r, r.y, +1); break;
    case O::DEX: StepRegister(r, r.x, -1); break;
    case O::DEY: StepRegister(r, r.y, -1); break;

    // Shifts and rotates: mode 9 is the accumulator form
    case O::ASL: case O::LSR: case O::ROL: case O::ROR:
        if constexpr (Mode == AM_IMPL) r.a = static_cast<int16_t>(Shift<K>(r, r.a));
        else Write(r, Shift<K>(r, Read(r)));
        break;

    // Transfers
    case O::TAX: Transfer(r, r.x, r.a); break;
    case O::TAY: Transfer(r, r.y, r.a); break;
    case O::TXA: Transfer(r, r.a, r.x); break;
    case O::TYA: Transfer(r, r.a, r.y); break;
    case O::TSX: Transfer(r, r.x, r.s); break;
    case O::TXS: r.s = r.x; break; // no flags

    // Stack. PHP pushes bit 2 as I stands and bit 4 as B is stored; PLP and
    // RTI read both back by the same rule.
    case O::PHA: Push(r, r.a); break;
    case O::PLA: r.a = static_cast<int16_t>(Pull(r)); SetNZ(r, r.a); break;
    case O::PHP: Push(r, Compose(r)); break;
    case O::PLP: Decompose(r, Pull(r)); break;

    // Jumps, calls and returns; JMP and JSR never touch their target. JSR
    // pushes the address of its own last byte; RTS adds the 1 back.
    case O::JMP: r.pc = r.ea; break;
    case O::JSR: {
        const int ret = (r.pc - 1) & 0xFFFF;
        Push(r, ret >> 8);
        Push(r, ret);
        r.pc = r.ea;
        break;
    }
    case O::RTS: {
        const int lo = Pull(r);
        const int hi = Pull(r);
        r.pc = (256 * hi + lo + 1) & 0xFFFF;
        break;
    }
    case O::RTI: {
        Decompose(r, Pull(r));
        const int lo = Pull(r);
        const int hi = Pull(r);
        r.pc = 256 * hi + lo;
        break;
    }

    // Branches
    case O::BPL: Branch(r, !r.n); break;
    case O::BMI: Branch(r, r.n); break;
    case O::BVC: Branch(r, !r.v); break;
    case O::BVS: Branch(r, r.v); break;
    case O::BCC: Branch(r, !r.c); break;
    case O::BCS: Branch(r, r.c); break;
    case O::BNE: Branch(r, !r.z); break;
    case O::BEQ: Branch(r, r.z); break;

    // Flags; setting D is accepted, only a later ADC or SBC stops
    case O::CLC: r.c = 0; break;
    case O::SEC: r.c = -1; break;
    case O::CLI: r.i = 0; break;
    case O::SEI: r.i = -1; break;
    case O::CLD: r.d = 0; break;
    case O::SED: r.d = -1; break;
    case O::CLV: r.v = 0; break;
    case O::NOP: break;

    // BRK returns to the byte right after the opcode
    case O::BRK:
        Push(r, r.pc >> 8);
        Push(r, r.pc);
        r.b = -1;            // stays set until PLP or RTI loads it
        Push(r, Compose(r)); // bit 4 set now; bit 2 is I from before
        r.i = -1;
        r.pc = 256 * Byte(0xFFFF) + Byte(0xFFFE);
        break;

    case O::Unlisted:
        r.Publish();
        StopUnlisted(r.op);
    }
}

// The modes each operation may take, as Locate and Operate implement them:
// the shifts' accumulator forms are mode 9, $83 is STA with mode 3.
constexpr bool ModeFits(Operation k, int mode) {
    using O = Operation;
    const bool data = mode != AM_IMPL && mode != AM_REL && mode != AM_IND && mode != AM_NONE;
    switch (k) {
    case O::LDA: case O::LDX: case O::LDY: case O::AND: case O::ORA: case O::EOR:
    case O::ADC: case O::SBC: case O::CMP: case O::CPX: case O::CPY: case O::BIT:
    case O::STX: case O::STY: case O::INC: case O::DEC:
        return data;
    case O::STA: return data || mode == AM_REL;
    case O::ASL: case O::LSR: case O::ROL: case O::ROR:
        return (data && mode != AM_IMM) || mode == AM_IMPL;
    case O::JMP: return mode == AM_ABS || mode == AM_IND;
    case O::JSR: return mode == AM_ABS;
    case O::BPL: case O::BMI: case O::BVC: case O::BVS: case O::BCC: case O::BCS:
    case O::BNE: case O::BEQ:
        return mode == AM_REL;
    case O::Unlisted: return mode == AM_NONE;
    default: return mode == AM_IMPL;
    }
}
// clang-format on
constexpr bool EveryModeFits() {
    for (const OpcodeEntry& e : kOpcodes)
        if (!ModeFits(OperationOf(e), e.AddrMode)) return false;
    return true;
}
static_assert(EveryModeFits());

// One opcode, mode and operation fixed by the table at compile time.
template <int Opcode> CPU_INLINE void Execute(Regs& r) {
    constexpr OpcodeEntry entry = kOpcodes[Opcode];
    Locate<entry.AddrMode>(r);
    Operate<OperationOf(entry), entry.AddrMode>(r);
}

} // namespace cpu
