// The executor as it was before it dispatched once per instruction, kept
// unchanged as the reference the equivalence tests hold the executor to:
// what each instruction does once its addressing mode has set EffAddr or
// BranchOffset, on the globals directly.
//
// Every data operand is read once, with NES_Read(EffAddr); every data store
// and the write half of a read-modify-write is one NES_Write(EffAddr, ...).
// The stack and the BRK vector are CPU_Memory itself.
#pragma once

#include "cpu/internal.h"
#include "ppu/bus.h"

namespace reference {

using namespace cpu;

// CPU_PC and CPU_Cycles as CPU_Run holds them while it loops, in registers.
// They are written back before anything that may read or change them and
// read again after it: NES_Write (DMA adds 513 cycles; a palette write lets
// window events run, and a command run there may reset the processor or
// start another loop) and the faults. NES_Read touches neither.
struct Loop {
    int32_t pc;
    int16_t cycles;

    void Publish() const {
        CPU_PC = pc;
        CPU_Cycles = cycles;
    }
    void Reload() {
        // A command run inside the write's event pump may have set CPU_PC
        // itself; the fetch must still stay inside memory.
        pc = CPU_PC & 0xFFFF;
        cycles = CPU_Cycles;
    }
};

inline int Operand() {
    return NES_Read(EffAddr);
}
inline void Store(Loop& s, int value) {
    s.Publish();
    NES_Write(EffAddr, static_cast<int16_t>(value));
    s.Reload();
}

inline void SetNZ(int r) {
    Flag_N = FlagOf(r & 0x80);
    Flag_Z = FlagOf(r == 0);
}
inline int Carry() {
    return Flag_C ? 1 : 0;
}
inline int Signed(int byte) {
    return byte >= 0x80 ? byte - 256 : byte;
}

// ---- Loads -------------------------------------------------------------------
inline void Load(int16_t& reg) {
    reg = static_cast<int16_t>(Operand());
    SetNZ(reg);
}

// ---- Logical and arithmetic ----------------------------------------------------
inline void And() {
    CPU_A = static_cast<int16_t>(CPU_A & Operand());
    SetNZ(CPU_A);
}
inline void Ora() {
    CPU_A = static_cast<int16_t>(CPU_A | Operand());
    SetNZ(CPU_A);
}
inline void Eor() {
    CPU_A = static_cast<int16_t>(CPU_A ^ Operand());
    SetNZ(CPU_A);
}

// Decimal mode is not emulated: the program ends before the operand is read.
inline void Adc(const Loop& s) {
    if (Flag_D) {
        s.Publish();
        StopDecimal("Not Implemented decimal ADC");
    }
    const int m = Operand();
    const int c = Carry();
    const int sum = CPU_A + m + c;
    const int signedSum = Signed(CPU_A) + Signed(m) + c;
    Flag_C = FlagOf(sum > 0xFF);
    Flag_V = FlagOf(signedSum < -128 || signedSum > 127);
    CPU_A = static_cast<int16_t>(sum & 0xFF);
    SetNZ(CPU_A);
}
inline void Sbc(const Loop& s) {
    if (Flag_D) {
        s.Publish();
        StopDecimal("Not implemented decimal SBC");
    }
    const int m = Operand();
    const int borrow = 1 - Carry();
    const int diff = CPU_A - m - borrow;
    const int signedDiff = Signed(CPU_A) - Signed(m) - borrow;
    Flag_C = FlagOf(diff >= 0);
    Flag_V = FlagOf(signedDiff < -128 || signedDiff > 127);
    CPU_A = static_cast<int16_t>(diff & 0xFF);
    SetNZ(CPU_A);
}

inline void Compare(int reg) {
    const int d = reg - Operand();
    Flag_C = FlagOf(d >= 0);
    Flag_Z = FlagOf(d == 0);
    Flag_N = FlagOf(d & 0x80);
}
inline void Bit() {
    const int m = Operand();
    Flag_N = FlagOf(m & 0x80);
    Flag_V = FlagOf(m & 0x40);
    Flag_Z = FlagOf((CPU_A & m) == 0);
}

// ---- Increments and decrements ---------------------------------------------------
inline void StepMemory(Loop& s, int delta) {
    const int r = (Operand() + delta) & 0xFF;
    Store(s, r);
    SetNZ(r);
}
inline void StepRegister(int16_t& reg, int delta) {
    reg = static_cast<int16_t>((reg + delta) & 0xFF);
    SetNZ(reg);
}

// ---- Shifts and rotates: value in, result out; the caller picks A or memory ----
inline int Asl(int v) {
    Flag_C = FlagOf(v & 0x80);
    const int r = (v << 1) & 0xFF;
    SetNZ(r);
    return r;
}
inline int Lsr(int v) {
    Flag_C = FlagOf(v & 0x01);
    const int r = v >> 1;
    SetNZ(r);
    return r;
}
inline int Rol(int v) {
    const int t = (v << 1) + Carry();
    Flag_C = FlagOf(t & 0x100);
    const int r = t & 0xFF;
    SetNZ(r);
    return r;
}
inline int Ror(int v) {
    const int t = v + 256 * Carry();
    Flag_C = FlagOf(v & 0x01);
    const int r = t >> 1;
    SetNZ(r);
    return r;
}

// ---- Transfers ------------------------------------------------------------------
inline void Transfer(int16_t& to, int16_t from) {
    to = from;
    SetNZ(to);
}

// ---- Stack ------------------------------------------------------------------------
// PHP pushes bit 2 as Flag_I stands and bit 4 as Flag_B is stored; PLP and RTI
// read both back by the same rule.
inline void Php() {
    Push(ComposeStatus());
}
inline void Plp() {
    DecomposeStatus(Pull());
}
inline void Pla() {
    CPU_A = static_cast<int16_t>(Pull());
    SetNZ(CPU_A);
}

// ---- Jumps, calls and returns ---------------------------------------------------
// JSR pushes the address of its own last byte; RTS adds the 1 back.
inline void Jsr(Loop& s) {
    const int r = (s.pc - 1) & 0xFFFF;
    Push(r >> 8);
    Push(r);
    s.pc = EffAddr;
}
inline void Rts(Loop& s) {
    const int lo = Pull();
    const int hi = Pull();
    s.pc = (256 * hi + lo + 1) & 0xFFFF;
}
inline void Rti(Loop& s) {
    DecomposeStatus(Pull());
    const int lo = Pull();
    const int hi = Pull();
    s.pc = 256 * hi + lo;
}

// ---- Branches: one more cycle when taken, none for crossing a page ----------
inline void Branch(Loop& s, bool taken) {
    if (taken) {
        s.pc = (s.pc + BranchOffset) & 0xFFFF;
        ++s.cycles;
    }
}

// ---- BRK: returns to the byte right after the opcode ----------------------------
inline void Brk(Loop& s) {
    Push(s.pc >> 8);
    Push(s.pc);
    Flag_B = -1;           // stays set until PLP or RTI loads it
    Push(ComposeStatus()); // bit 4 set now; bit 2 is Flag_I from before
    Flag_I = -1;
    s.pc = 256 * Byte(0xFFFF) + Byte(0xFFFE);
}

} // namespace reference
