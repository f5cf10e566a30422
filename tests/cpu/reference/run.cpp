// The executor as it was before it dispatched once per instruction (see
// run.h), unchanged but for its name and namespace.
#include "cpu/cpu.h"

#include "cpu/internal.h"
#include "tests/cpu/reference/run.h"
#include "tests/cpu/reference/semantics.h"

using namespace cpu;
using namespace reference;

namespace {

// CPU_PC wraps to 16 bits wherever it moves, so every direct read below
// stays inside CPU_Memory: the furthest is CPU_PC + 1 = 65536, the entry that
// is never written and reads 0.
inline void Advance(Loop& s, int n) {
    s.pc = (s.pc + n) & 0xFFFF;
}

// Locates the operand of the current instruction. Operand and pointer bytes
// come straight from CPU_Memory; immediate operands are read later through
// NES_Read like every other data operand, at their own address.
inline void LocateOperand(Loop& s, int mode) {
    const int lo = Byte(s.pc);
    const int hi = Byte(s.pc + 1);
    switch (mode) {
    case AM_ABSX:
        EffAddr = (lo + 256 * hi + CPU_X) & 0xFFFF;
        Advance(s, 2);
        break;
    case AM_IMM:
        EffAddr = s.pc;
        Advance(s, 1);
        break;
    case AM_REL: // EffAddr keeps its value; $83 stores there
        BranchOffset = static_cast<int16_t>(lo >= 0x80 ? lo - 256 : lo);
        Advance(s, 1);
        break;
    case AM_ABSY:
        EffAddr = (lo + 256 * hi + CPU_Y) & 0xFFFF;
        Advance(s, 2);
        break;
    case AM_ABS:
        EffAddr = lo + 256 * hi;
        Advance(s, 2);
        break;
    case AM_ZP:
        EffAddr = lo;
        Advance(s, 1);
        break;
    case AM_ZPX:
        EffAddr = (lo + CPU_X) & 0xFF;
        Advance(s, 1);
        break;
    case AM_ZPY:
        EffAddr = (lo + CPU_Y) & 0xFF;
        Advance(s, 1);
        break;
    case AM_IMPL: break;
    case AM_INDX: { // the pointer's high byte at $FF comes from $0100, not $0000
        const int p = (lo + CPU_X) & 0xFF;
        EffAddr = Byte(p) + 256 * Byte(p + 1);
        Advance(s, 1);
        break;
    }
    case AM_INDY: // likewise for a pointer at $FF
        EffAddr = (Byte(lo) + 256 * Byte(lo + 1) + CPU_Y) & 0xFFFF;
        Advance(s, 1);
        break;
    case AM_IND: { // $xxFF takes its high byte from the next page; $FFFF from 65536
        const int q = lo + 256 * hi;
        EffAddr = Byte(q) + 256 * Byte(q + 1);
        Advance(s, 2);
        break;
    }
    default: s.Publish(); StopUnlisted(CurOpcode);
    }
}

// Runs the operation of the current opcode; the 152 listed opcodes share 56.
// All 256 values have a case, so the compiler builds one jump table rather
// than a tree of range and bit tests.
// clang-format off
inline void Execute(Loop& s, int op) {
    switch (op) {
    // Loads and stores
    case 0xA9: case 0xA5: case 0xB5: case 0xAD: case 0xBD: case 0xB9: case 0xA1: case 0xB1:
        Load(CPU_A); break;
    case 0xA2: case 0xA6: case 0xB6: case 0xAE: case 0xBE: Load(CPU_X); break;
    case 0xA0: case 0xA4: case 0xB4: case 0xAC: case 0xBC: Load(CPU_Y); break;
    case 0x85: case 0x95: case 0x8D: case 0x9D: case 0x99: case 0x81: case 0x91: case 0x83:
        Store(s, CPU_A); break;
    case 0x86: case 0x96: case 0x8E: Store(s, CPU_X); break;
    case 0x84: case 0x94: case 0x8C: Store(s, CPU_Y); break;

    // Logical and arithmetic
    case 0x29: case 0x25: case 0x35: case 0x2D: case 0x3D: case 0x39: case 0x21: case 0x31:
        And(); break;
    case 0x09: case 0x05: case 0x15: case 0x0D: case 0x1D: case 0x19: case 0x01: case 0x11:
        Ora(); break;
    case 0x49: case 0x45: case 0x55: case 0x4D: case 0x5D: case 0x59: case 0x41: case 0x51:
        Eor(); break;
    case 0x69: case 0x65: case 0x75: case 0x6D: case 0x7D: case 0x79: case 0x61: case 0x71:
        Adc(s); break;
    case 0xE9: case 0xE5: case 0xF5: case 0xED: case 0xFD: case 0xF9: case 0xE1: case 0xF1:
        Sbc(s); break;
    case 0xC9: case 0xC5: case 0xD5: case 0xCD: case 0xDD: case 0xD9: case 0xC1: case 0xD1:
        Compare(CPU_A); break;
    case 0xE0: case 0xE4: case 0xEC: Compare(CPU_X); break;
    case 0xC0: case 0xC4: case 0xCC: Compare(CPU_Y); break;
    case 0x24: case 0x2C: Bit(); break;

    // Increments and decrements
    case 0xE6: case 0xF6: case 0xEE: case 0xFE: StepMemory(s, +1); break;
    case 0xC6: case 0xD6: case 0xCE: case 0xDE: StepMemory(s, -1); break;
    case 0xE8: StepRegister(CPU_X, +1); break;
    case 0xC8: StepRegister(CPU_Y, +1); break;
    case 0xCA: StepRegister(CPU_X, -1); break;
    case 0x88: StepRegister(CPU_Y, -1); break;

    // Shifts and rotates: the accumulator forms, then the memory forms
    case 0x0A: CPU_A = static_cast<int16_t>(Asl(CPU_A)); break;
    case 0x4A: CPU_A = static_cast<int16_t>(Lsr(CPU_A)); break;
    case 0x2A: CPU_A = static_cast<int16_t>(Rol(CPU_A)); break;
    case 0x6A: CPU_A = static_cast<int16_t>(Ror(CPU_A)); break;
    case 0x06: case 0x16: case 0x0E: case 0x1E: Store(s, Asl(Operand())); break;
    case 0x46: case 0x56: case 0x4E: case 0x5E: Store(s, Lsr(Operand())); break;
    case 0x26: case 0x36: case 0x2E: case 0x3E: Store(s, Rol(Operand())); break;
    case 0x66: case 0x76: case 0x6E: case 0x7E: Store(s, Ror(Operand())); break;

    // Transfers
    case 0xAA: Transfer(CPU_X, CPU_A); break;
    case 0xA8: Transfer(CPU_Y, CPU_A); break;
    case 0x8A: Transfer(CPU_A, CPU_X); break;
    case 0x98: Transfer(CPU_A, CPU_Y); break;
    case 0xBA: Transfer(CPU_X, CPU_S); break;
    case 0x9A: CPU_S = CPU_X; break;  // no flags

    // Stack
    case 0x48: Push(CPU_A); break;
    case 0x68: Pla(); break;
    case 0x08: Php(); break;
    case 0x28: Plp(); break;

    // Jumps, calls and returns; JMP and JSR never touch their target
    case 0x4C: case 0x6C: s.pc = EffAddr; break;
    case 0x20: Jsr(s); break;
    case 0x60: Rts(s); break;
    case 0x40: Rti(s); break;

    // Branches
    case 0x10: Branch(s, !Flag_N); break;
    case 0x30: Branch(s, Flag_N); break;
    case 0x50: Branch(s, !Flag_V); break;
    case 0x70: Branch(s, Flag_V); break;
    case 0x90: Branch(s, !Flag_C); break;
    case 0xB0: Branch(s, Flag_C); break;
    case 0xD0: Branch(s, !Flag_Z); break;
    case 0xF0: Branch(s, Flag_Z); break;

    // Flags; setting D is accepted, only a later ADC or SBC stops
    case 0x18: Flag_C = 0; break;
    case 0x38: Flag_C = -1; break;
    case 0x58: Flag_I = 0; break;
    case 0x78: Flag_I = -1; break;
    case 0xD8: Flag_D = 0; break;
    case 0xF8: Flag_D = -1; break;
    case 0xB8: Flag_V = 0; break;
    case 0xEA: break;  // NOP

    case 0x00: Brk(s); break;
    // Unlisted: never reached, LocateOperand has already stopped the program
    case 0x02: case 0x03: case 0x04: case 0x07: case 0x0B: case 0x0C: case 0x0F: case 0x12:
    case 0x13: case 0x14: case 0x17: case 0x1A: case 0x1B: case 0x1C: case 0x1F: case 0x22:
    case 0x23: case 0x27: case 0x2B: case 0x2F: case 0x32: case 0x33: case 0x34: case 0x37:
    case 0x3A: case 0x3B: case 0x3C: case 0x3F: case 0x42: case 0x43: case 0x44: case 0x47:
    case 0x4B: case 0x4F: case 0x52: case 0x53: case 0x54: case 0x57: case 0x5A: case 0x5B:
    case 0x5C: case 0x5F: case 0x62: case 0x63: case 0x64: case 0x67: case 0x6B: case 0x6F:
    case 0x72: case 0x73: case 0x74: case 0x77: case 0x7A: case 0x7B: case 0x7C: case 0x7F:
    case 0x80: case 0x82: case 0x87: case 0x89: case 0x8B: case 0x8F: case 0x92: case 0x93:
    case 0x97: case 0x9B: case 0x9C: case 0x9E: case 0x9F: case 0xA3: case 0xA7: case 0xAB:
    case 0xAF: case 0xB2: case 0xB3: case 0xB7: case 0xBB: case 0xBF: case 0xC2: case 0xC3:
    case 0xC7: case 0xCB: case 0xCF: case 0xD2: case 0xD3: case 0xD4: case 0xD7: case 0xDA:
    case 0xDB: case 0xDC: case 0xDF: case 0xE2: case 0xE3: case 0xE7: case 0xEB: case 0xEF:
    case 0xF2: case 0xF3: case 0xF4: case 0xF7: case 0xFA: case 0xFB: case 0xFC: case 0xFF:
        s.Publish();
        StopUnlisted(op);
    }
}
// clang-format on

} // namespace

int16_t Reference_Run(int16_t target) {
    CPU_Cycles = 0;
    Loop s{CPU_PC & 0xFFFF, 0};
    while (s.cycles <= target) {
        CurOpcode = static_cast<int16_t>(Byte(s.pc));
        s.pc = (s.pc + 1) & 0xFFFF;
        const OpcodeEntry& entry = OpcodeTable[CurOpcode];
        s.cycles = static_cast<int16_t>(s.cycles + entry.Cycles);
        LocateOperand(s, entry.AddrMode);
        Execute(s, CurOpcode);
    }
    s.Publish();
    return static_cast<int16_t>(target - s.cycles);
}
