#include "cpu/cpu.h"

#include "cpu/internal.h"
#include "cpu/semantics.h"

using namespace cpu;

namespace {

// CPU_PC wraps to 16 bits wherever it moves, so every direct read below
// stays inside CPU_Memory: the furthest is CPU_PC + 1 = 65536, the entry that
// is never written and reads 0.
inline int Advance(int n) {
    return CPU_PC = (CPU_PC + n) & 0xFFFF;
}

// Locates the operand of the current instruction. Operand and pointer bytes
// come straight from CPU_Memory; immediate operands are read later through
// NES_Read like every other data operand, at their own address.
inline void LocateOperand(int mode) {
    const int lo = Byte(CPU_PC);
    const int hi = Byte(CPU_PC + 1);
    switch (mode) {
    case AM_ABSX:
        EffAddr = (lo + 256 * hi + CPU_X) & 0xFFFF;
        Advance(2);
        break;
    case AM_IMM:
        EffAddr = CPU_PC;
        Advance(1);
        break;
    case AM_REL: // EffAddr keeps its value; $83 stores there
        BranchOffset = static_cast<int16_t>(lo >= 0x80 ? lo - 256 : lo);
        Advance(1);
        break;
    case AM_ABSY:
        EffAddr = (lo + 256 * hi + CPU_Y) & 0xFFFF;
        Advance(2);
        break;
    case AM_ABS:
        EffAddr = lo + 256 * hi;
        Advance(2);
        break;
    case AM_ZP:
        EffAddr = lo;
        Advance(1);
        break;
    case AM_ZPX:
        EffAddr = (lo + CPU_X) & 0xFF;
        Advance(1);
        break;
    case AM_ZPY:
        EffAddr = (lo + CPU_Y) & 0xFF;
        Advance(1);
        break;
    case AM_IMPL: break;
    case AM_INDX: { // the pointer's high byte at $FF comes from $0100, not $0000
        const int p = (lo + CPU_X) & 0xFF;
        EffAddr = Byte(p) + 256 * Byte(p + 1);
        Advance(1);
        break;
    }
    case AM_INDY: // likewise for a pointer at $FF
        EffAddr = (Byte(lo) + 256 * Byte(lo + 1) + CPU_Y) & 0xFFFF;
        Advance(1);
        break;
    case AM_IND: { // $xxFF takes its high byte from the next page; $FFFF from 65536
        const int q = lo + 256 * hi;
        EffAddr = Byte(q) + 256 * Byte(q + 1);
        Advance(2);
        break;
    }
    default: StopUnlisted(CurOpcode);
    }
}

// Runs the operation of the current opcode; the 152 listed opcodes share 56.
// clang-format off
inline void Execute(int op) {
    switch (op) {
    // Loads and stores
    case 0xA9: case 0xA5: case 0xB5: case 0xAD: case 0xBD: case 0xB9: case 0xA1: case 0xB1:
        Load(CPU_A); break;
    case 0xA2: case 0xA6: case 0xB6: case 0xAE: case 0xBE: Load(CPU_X); break;
    case 0xA0: case 0xA4: case 0xB4: case 0xAC: case 0xBC: Load(CPU_Y); break;
    case 0x85: case 0x95: case 0x8D: case 0x9D: case 0x99: case 0x81: case 0x91: case 0x83:
        Store(CPU_A); break;
    case 0x86: case 0x96: case 0x8E: Store(CPU_X); break;
    case 0x84: case 0x94: case 0x8C: Store(CPU_Y); break;

    // Logical and arithmetic
    case 0x29: case 0x25: case 0x35: case 0x2D: case 0x3D: case 0x39: case 0x21: case 0x31:
        And(); break;
    case 0x09: case 0x05: case 0x15: case 0x0D: case 0x1D: case 0x19: case 0x01: case 0x11:
        Ora(); break;
    case 0x49: case 0x45: case 0x55: case 0x4D: case 0x5D: case 0x59: case 0x41: case 0x51:
        Eor(); break;
    case 0x69: case 0x65: case 0x75: case 0x6D: case 0x7D: case 0x79: case 0x61: case 0x71:
        Adc(); break;
    case 0xE9: case 0xE5: case 0xF5: case 0xED: case 0xFD: case 0xF9: case 0xE1: case 0xF1:
        Sbc(); break;
    case 0xC9: case 0xC5: case 0xD5: case 0xCD: case 0xDD: case 0xD9: case 0xC1: case 0xD1:
        Compare(CPU_A); break;
    case 0xE0: case 0xE4: case 0xEC: Compare(CPU_X); break;
    case 0xC0: case 0xC4: case 0xCC: Compare(CPU_Y); break;
    case 0x24: case 0x2C: Bit(); break;

    // Increments and decrements
    case 0xE6: case 0xF6: case 0xEE: case 0xFE: StepMemory(+1); break;
    case 0xC6: case 0xD6: case 0xCE: case 0xDE: StepMemory(-1); break;
    case 0xE8: StepRegister(CPU_X, +1); break;
    case 0xC8: StepRegister(CPU_Y, +1); break;
    case 0xCA: StepRegister(CPU_X, -1); break;
    case 0x88: StepRegister(CPU_Y, -1); break;

    // Shifts and rotates: the accumulator forms, then the memory forms
    case 0x0A: CPU_A = static_cast<int16_t>(Asl(CPU_A)); break;
    case 0x4A: CPU_A = static_cast<int16_t>(Lsr(CPU_A)); break;
    case 0x2A: CPU_A = static_cast<int16_t>(Rol(CPU_A)); break;
    case 0x6A: CPU_A = static_cast<int16_t>(Ror(CPU_A)); break;
    case 0x06: case 0x16: case 0x0E: case 0x1E: Store(Asl(Operand())); break;
    case 0x46: case 0x56: case 0x4E: case 0x5E: Store(Lsr(Operand())); break;
    case 0x26: case 0x36: case 0x2E: case 0x3E: Store(Rol(Operand())); break;
    case 0x66: case 0x76: case 0x6E: case 0x7E: Store(Ror(Operand())); break;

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
    case 0x4C: case 0x6C: CPU_PC = EffAddr; break;
    case 0x20: Jsr(); break;
    case 0x60: Rts(); break;
    case 0x40: Rti(); break;

    // Branches
    case 0x10: Branch(!Flag_N); break;
    case 0x30: Branch(Flag_N); break;
    case 0x50: Branch(!Flag_V); break;
    case 0x70: Branch(Flag_V); break;
    case 0x90: Branch(!Flag_C); break;
    case 0xB0: Branch(Flag_C); break;
    case 0xD0: Branch(!Flag_Z); break;
    case 0xF0: Branch(Flag_Z); break;

    // Flags; setting D is accepted, only a later ADC or SBC stops
    case 0x18: Flag_C = 0; break;
    case 0x38: Flag_C = -1; break;
    case 0x58: Flag_I = 0; break;
    case 0x78: Flag_I = -1; break;
    case 0xD8: Flag_D = 0; break;
    case 0xF8: Flag_D = -1; break;
    case 0xB8: Flag_V = 0; break;
    case 0xEA: break;  // NOP

    case 0x00: Brk(); break;
    default: break;  // unlisted opcodes stopped in LocateOperand
    }
}
// clang-format on

} // namespace

int16_t CPU_Run(int16_t target) {
    CPU_Cycles = 0;
    while (CPU_Cycles <= target) {
        CurOpcode = static_cast<int16_t>(Byte(CPU_PC & 0xFFFF));
        CPU_PC = (CPU_PC + 1) & 0xFFFF;
        const OpcodeEntry& entry = OpcodeTable[CurOpcode];
        CPU_Cycles = static_cast<int16_t>(CPU_Cycles + entry.Cycles);
        LocateOperand(entry.AddrMode);
        Execute(CurOpcode);
    }
    return static_cast<int16_t>(target - CPU_Cycles);
}
