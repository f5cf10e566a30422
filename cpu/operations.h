// The operations: what an instruction does once its addressing mode
// (cpu/addressing.h) has set EffAddr or BranchOffset. The 152 listed
// opcodes share 56 of them; the opcode table's mnemonic picks one. They are
// grouped by kind, in the same order here, in the list and in Operate.
#pragma once

#include <cstdint>

#include "cpu/opcode_data.h"
#include "cpu/regs.h"

namespace cpu {

// ---- The list -------------------------------------------------------------------
// Every operation once, by kind. Both the enum and the names are made from
// this one list, so neither can fall out of step with the other.
// clang-format off
#define CPU_OPERATIONS(X)                                                                          \
    /* loads and stores */     X(LDA) X(LDX) X(LDY) X(STA) X(STX) X(STY)                           \
    /* logic and arithmetic */ X(AND) X(ORA) X(EOR) X(ADC) X(SBC) X(CMP) X(CPX) X(CPY) X(BIT)      \
    /* steps by one */         X(INC) X(DEC) X(INX) X(INY) X(DEX) X(DEY)                           \
    /* shifts and rotates */   X(ASL) X(LSR) X(ROL) X(ROR)                                         \
    /* transfers */            X(TAX) X(TAY) X(TXA) X(TYA) X(TSX) X(TXS)                           \
    /* stack */                X(PHA) X(PLA) X(PHP) X(PLP)                                         \
    /* jumps and returns */    X(JMP) X(JSR) X(RTS) X(RTI)                                         \
    /* branches */             X(BPL) X(BMI) X(BVC) X(BVS) X(BCC) X(BCS) X(BNE) X(BEQ)             \
    /* flags */                X(CLC) X(SEC) X(CLI) X(SEI) X(CLD) X(SED) X(CLV) X(NOP)             \
    /* the interrupt */        X(BRK)
// clang-format on

#define CPU_OPERATION_ENUM(name) name,
enum class Operation : uint8_t { Unlisted, CPU_OPERATIONS(CPU_OPERATION_ENUM) };
#undef CPU_OPERATION_ENUM

// kOperationNames[k] is the mnemonic of Operation k + 1 (Unlisted has none).
#define CPU_OPERATION_NAME(name) #name,
inline constexpr char kOperationNames[][4] = {CPU_OPERATIONS(CPU_OPERATION_NAME)};
#undef CPU_OPERATION_NAME
inline constexpr int kOperationCount = sizeof kOperationNames / sizeof kOperationNames[0];
// Operation k + 1 for k below kOperationCount are the listed ones, BRK last.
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

// ---- Loads and stores -------------------------------------------------------------
CPU_INLINE void Load(Regs& r, int16_t& reg) {
    reg = static_cast<int16_t>(Read(r));
    SetNZ(r, reg);
}

// ---- Logic and arithmetic ---------------------------------------------------------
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
CPU_INLINE void BitTest(Regs& r) {
    const int m = Read(r);
    r.n = FlagOf(m & 0x80);
    r.v = FlagOf(m & 0x40);
    r.z = FlagOf((r.a & m) == 0);
}

// ---- Steps by one -----------------------------------------------------------------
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

// ---- Shifts and rotates -----------------------------------------------------------
// Value in, result out; Operate picks A (the AM_IMPL forms) or memory.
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

// ---- Transfers --------------------------------------------------------------------
CPU_INLINE void Transfer(Regs& r, int16_t& to, int16_t from) {
    to = from;
    SetNZ(r, to);
}

// ---- Stack ------------------------------------------------------------------------
// PHP pushes bit 2 as I stands and bit 4 as B is stored; PLP and RTI read
// both back by the same rule (Compose and Decompose).
CPU_INLINE void PullA(Regs& r) {
    r.a = static_cast<int16_t>(Pull(r));
    SetNZ(r, r.a);
}

// ---- Jumps and returns ------------------------------------------------------------
// JMP and JSR never touch their target. JSR pushes the address of its own
// last byte; RTS adds the 1 back.
CPU_INLINE void Call(Regs& r) {
    const int ret = (r.pc - 1) & 0xFFFF;
    Push(r, ret >> 8);
    Push(r, ret);
    r.pc = r.ea;
}
CPU_INLINE void ReturnFromCall(Regs& r) {
    const int lo = Pull(r);
    const int hi = Pull(r);
    r.pc = (256 * hi + lo + 1) & 0xFFFF;
}
CPU_INLINE void ReturnFromInterrupt(Regs& r) {
    Decompose(r, Pull(r));
    const int lo = Pull(r);
    const int hi = Pull(r);
    r.pc = 256 * hi + lo;
}

// ---- Branches ---------------------------------------------------------------------
// One more cycle when taken, none for crossing a page.
CPU_INLINE void Branch(Regs& r, bool taken) {
    if (taken) {
        r.pc = (r.pc + r.bo) & 0xFFFF;
        ++r.cycles;
    }
}

// ---- Flags ------------------------------------------------------------------------
// Setting D is accepted; only a later ADC or SBC stops (Adc, Sbc).

// ---- The interrupt ----------------------------------------------------------------
// BRK returns to the byte right after the opcode.
CPU_INLINE void Break(Regs& r) {
    Push(r, r.pc >> 8);
    Push(r, r.pc);
    r.b = -1;            // stays set until PLP or RTI loads it
    Push(r, Compose(r)); // bit 4 set now; bit 2 is I from before
    r.i = -1;
    r.pc = 256 * Byte(0xFFFF) + Byte(0xFFFE);
}

// ---- Dispatch ---------------------------------------------------------------------
// What the opcode does once its mode has located the operand. K and Mode are
// known at compile time, so every case here but the chosen one vanishes.
// clang-format off
template <Operation K, int Mode> CPU_INLINE void Operate(Regs& r) {
    using O = Operation;
    switch (K) {
    case O::LDA: Load(r, r.a); break;
    case O::LDX: Load(r, r.x); break;
    case O::LDY: Load(r, r.y); break;
    case O::STA: Write(r, r.a); break;
    case O::STX: Write(r, r.x); break;
    case O::STY: Write(r, r.y); break;

    case O::AND: r.a = static_cast<int16_t>(r.a & Read(r)); SetNZ(r, r.a); break;
    case O::ORA: r.a = static_cast<int16_t>(r.a | Read(r)); SetNZ(r, r.a); break;
    case O::EOR: r.a = static_cast<int16_t>(r.a ^ Read(r)); SetNZ(r, r.a); break;
    case O::ADC: Adc(r); break;
    case O::SBC: Sbc(r); break;
    case O::CMP: Compare(r, r.a); break;
    case O::CPX: Compare(r, r.x); break;
    case O::CPY: Compare(r, r.y); break;
    case O::BIT: BitTest(r); break;

    case O::INC: StepMemory(r, +1); break;
    case O::DEC: StepMemory(r, -1); break;
    case O::INX: StepRegister(r, r.x, +1); break;
    case O::INY: StepRegister(r, r.y, +1); break;
    case O::DEX: StepRegister(r, r.x, -1); break;
    case O::DEY: StepRegister(r, r.y, -1); break;

    case O::ASL: case O::LSR: case O::ROL: case O::ROR:
        if constexpr (Mode == AM_IMPL) r.a = static_cast<int16_t>(Shift<K>(r, r.a));
        else Write(r, Shift<K>(r, Read(r)));
        break;

    case O::TAX: Transfer(r, r.x, r.a); break;
    case O::TAY: Transfer(r, r.y, r.a); break;
    case O::TXA: Transfer(r, r.a, r.x); break;
    case O::TYA: Transfer(r, r.a, r.y); break;
    case O::TSX: Transfer(r, r.x, r.s); break;
    case O::TXS: r.s = r.x; break; // no flags

    case O::PHA: Push(r, r.a); break;
    case O::PLA: PullA(r); break;
    case O::PHP: Push(r, Compose(r)); break;
    case O::PLP: Decompose(r, Pull(r)); break;

    case O::JMP: r.pc = r.ea; break;
    case O::JSR: Call(r); break;
    case O::RTS: ReturnFromCall(r); break;
    case O::RTI: ReturnFromInterrupt(r); break;

    case O::BPL: Branch(r, !r.n); break;
    case O::BMI: Branch(r, r.n); break;
    case O::BVC: Branch(r, !r.v); break;
    case O::BVS: Branch(r, r.v); break;
    case O::BCC: Branch(r, !r.c); break;
    case O::BCS: Branch(r, r.c); break;
    case O::BNE: Branch(r, !r.z); break;
    case O::BEQ: Branch(r, r.z); break;

    case O::CLC: r.c = 0; break;
    case O::SEC: r.c = -1; break;
    case O::CLI: r.i = 0; break;
    case O::SEI: r.i = -1; break;
    case O::CLD: r.d = 0; break;
    case O::SED: r.d = -1; break;
    case O::CLV: r.v = 0; break;
    case O::NOP: break;

    case O::BRK: Break(r); break;

    case O::Unlisted:
        r.Publish();
        StopUnlisted(r.op);
    }
}

// The modes each operation may take, as Locate and Operate implement them:
// the shifts' accumulator forms are AM_IMPL, and $83 is STA with AM_REL.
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

} // namespace cpu
