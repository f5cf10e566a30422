// The opcode table's data: one source for CPU_BuildOpcodeTable, the
// disassembler (through OpcodeTable) and the executor, which takes each
// opcode's addressing mode and operation from here at compile time.
#pragma once

#include "cpu/cpu.h"

namespace cpu {

inline constexpr int16_t ABX = AM_ABSX, IMM = AM_IMM, REL = AM_REL, ABY = AM_ABSY, ABS = AM_ABS;
inline constexpr int16_t ZP = AM_ZP, ZPX = AM_ZPX, ZPY = AM_ZPY, IMP = AM_IMPL, IZX = AM_INDX;
inline constexpr int16_t IZY = AM_INDY, IND = AM_IND;

inline constexpr OpcodeEntry ___ = {"---", AM_NONE, 0};

// Every opcode in order, four to a line; each entry is mnemonic, addressing
// mode, cycles. IMP also stands for the accumulator forms ($0A, $2A, $4A, $6A).
// The counts are this machine's own, not the data sheets': every immediate
// form costs 3, the zero-page stores cost 2, and nothing is added for page
// crossings. $83 is the one undocumented opcode listed: a two-byte STA whose
// operand byte only fills BranchOffset, so it stores A at the previous EffAddr.
// clang-format off
inline constexpr OpcodeEntry kOpcodes[256] = {
    //       +0                +1                +2                +3
    /* 00 */ {"BRK", IMP, 7},  {"ORA", IZX, 6},  ___,              ___,
    /* 04 */ ___,              {"ORA", ZP,  3},  {"ASL", ZP,  5},  ___,
    /* 08 */ {"PHP", IMP, 3},  {"ORA", IMM, 3},  {"ASL", IMP, 2},  ___,
    /* 0C */ ___,              {"ORA", ABS, 4},  {"ASL", ABS, 6},  ___,

    /* 10 */ {"BPL", REL, 2},  {"ORA", IZY, 5},  ___,              ___,
    /* 14 */ ___,              {"ORA", ZPX, 4},  {"ASL", ZPX, 6},  ___,
    /* 18 */ {"CLC", IMP, 2},  {"ORA", ABY, 4},  ___,              ___,
    /* 1C */ ___,              {"ORA", ABX, 4},  {"ASL", ABX, 7},  ___,

    /* 20 */ {"JSR", ABS, 6},  {"AND", IZX, 6},  ___,              ___,
    /* 24 */ {"BIT", ZP,  3},  {"AND", ZP,  3},  {"ROL", ZP,  5},  ___,
    /* 28 */ {"PLP", IMP, 4},  {"AND", IMM, 3},  {"ROL", IMP, 2},  ___,
    /* 2C */ {"BIT", ABS, 4},  {"AND", ABS, 4},  {"ROL", ABS, 6},  ___,

    /* 30 */ {"BMI", REL, 2},  {"AND", IZY, 5},  ___,              ___,
    /* 34 */ ___,              {"AND", ZPX, 4},  {"ROL", ZPX, 6},  ___,
    /* 38 */ {"SEC", IMP, 2},  {"AND", ABY, 4},  ___,              ___,
    /* 3C */ ___,              {"AND", ABX, 4},  {"ROL", ABX, 7},  ___,

    /* 40 */ {"RTI", IMP, 6},  {"EOR", IZX, 6},  ___,              ___,
    /* 44 */ ___,              {"EOR", ZP,  3},  {"LSR", ZP,  5},  ___,
    /* 48 */ {"PHA", IMP, 3},  {"EOR", IMM, 3},  {"LSR", IMP, 2},  ___,
    /* 4C */ {"JMP", ABS, 3},  {"EOR", ABS, 4},  {"LSR", ABS, 6},  ___,

    /* 50 */ {"BVC", REL, 2},  {"EOR", IZY, 5},  ___,              ___,
    /* 54 */ ___,              {"EOR", ZPX, 4},  {"LSR", ZPX, 6},  ___,
    /* 58 */ {"CLI", IMP, 2},  {"EOR", ABY, 4},  ___,              ___,
    /* 5C */ ___,              {"EOR", ABX, 4},  {"LSR", ABX, 7},  ___,

    /* 60 */ {"RTS", IMP, 6},  {"ADC", IZX, 6},  ___,              ___,
    /* 64 */ ___,              {"ADC", ZP,  3},  {"ROR", ZP,  5},  ___,
    /* 68 */ {"PLA", IMP, 4},  {"ADC", IMM, 3},  {"ROR", IMP, 2},  ___,
    /* 6C */ {"JMP", IND, 5},  {"ADC", ABS, 4},  {"ROR", ABS, 6},  ___,

    /* 70 */ {"BVS", REL, 2},  {"ADC", IZY, 5},  ___,              ___,
    /* 74 */ ___,              {"ADC", ZPX, 4},  {"ROR", ZPX, 6},  ___,
    /* 78 */ {"SEI", IMP, 2},  {"ADC", ABY, 4},  ___,              ___,
    /* 7C */ ___,              {"ADC", ABX, 4},  {"ROR", ABX, 7},  ___,

    /* 80 */ ___,              {"STA", IZX, 6},  ___,              {"STA", REL, 4},
    /* 84 */ {"STY", ZP,  2},  {"STA", ZP,  2},  {"STX", ZP,  2},  ___,
    /* 88 */ {"DEY", IMP, 2},  ___,              {"TXA", IMP, 2},  ___,
    /* 8C */ {"STY", ABS, 4},  {"STA", ABS, 4},  {"STX", ABS, 4},  ___,

    /* 90 */ {"BCC", REL, 2},  {"STA", IZY, 6},  ___,              ___,
    /* 94 */ {"STY", ZPX, 4},  {"STA", ZPX, 4},  {"STX", ZPY, 4},  ___,
    /* 98 */ {"TYA", IMP, 2},  {"STA", ABY, 5},  {"TXS", IMP, 2},  ___,
    /* 9C */ ___,              {"STA", ABX, 5},  ___,              ___,

    /* A0 */ {"LDY", IMM, 3},  {"LDA", IZX, 6},  {"LDX", IMM, 3},  ___,
    /* A4 */ {"LDY", ZP,  3},  {"LDA", ZP,  3},  {"LDX", ZP,  3},  ___,
    /* A8 */ {"TAY", IMP, 2},  {"LDA", IMM, 3},  {"TAX", IMP, 2},  ___,
    /* AC */ {"LDY", ABS, 4},  {"LDA", ABS, 4},  {"LDX", ABS, 4},  ___,

    /* B0 */ {"BCS", REL, 2},  {"LDA", IZY, 5},  ___,              ___,
    /* B4 */ {"LDY", ZPX, 4},  {"LDA", ZPX, 4},  {"LDX", ZPY, 4},  ___,
    /* B8 */ {"CLV", IMP, 2},  {"LDA", ABY, 4},  {"TSX", IMP, 2},  ___,
    /* BC */ {"LDY", ABX, 4},  {"LDA", ABX, 4},  {"LDX", ABY, 4},  ___,

    /* C0 */ {"CPY", IMM, 3},  {"CMP", IZX, 6},  ___,              ___,
    /* C4 */ {"CPY", ZP,  3},  {"CMP", ZP,  3},  {"DEC", ZP,  5},  ___,
    /* C8 */ {"INY", IMP, 2},  {"CMP", IMM, 3},  {"DEX", IMP, 2},  ___,
    /* CC */ {"CPY", ABS, 4},  {"CMP", ABS, 4},  {"DEC", ABS, 6},  ___,

    /* D0 */ {"BNE", REL, 2},  {"CMP", IZY, 5},  ___,              ___,
    /* D4 */ ___,              {"CMP", ZPX, 4},  {"DEC", ZPX, 6},  ___,
    /* D8 */ {"CLD", IMP, 2},  {"CMP", ABY, 4},  ___,              ___,
    /* DC */ ___,              {"CMP", ABX, 4},  {"DEC", ABX, 7},  ___,

    /* E0 */ {"CPX", IMM, 3},  {"SBC", IZX, 6},  ___,              ___,
    /* E4 */ {"CPX", ZP,  3},  {"SBC", ZP,  3},  {"INC", ZP,  5},  ___,
    /* E8 */ {"INX", IMP, 2},  {"SBC", IMM, 3},  {"NOP", IMP, 2},  ___,
    /* EC */ {"CPX", ABS, 4},  {"SBC", ABS, 4},  {"INC", ABS, 6},  ___,

    /* F0 */ {"BEQ", REL, 2},  {"SBC", IZY, 5},  ___,              ___,
    /* F4 */ ___,              {"SBC", ZPX, 4},  {"INC", ZPX, 6},  ___,
    /* F8 */ {"SED", IMP, 2},  {"SBC", ABY, 4},  ___,              ___,
    /* FC */ ___,              {"SBC", ABX, 4},  {"INC", ABX, 7},  ___,
};
// clang-format on

constexpr int CountListed() {
    int n = 0;
    for (const OpcodeEntry& e : kOpcodes)
        n += e.AddrMode != AM_NONE;
    return n;
}
static_assert(CountListed() == 152, "the 151 published opcodes plus $83");

constexpr bool CostsAtLeastTwo() {
    for (const OpcodeEntry& e : kOpcodes)
        if (e.AddrMode != AM_NONE && e.Cycles < 2) return false;
    return true;
}
// A single debugger step runs CPU_Run with a target of 1 and relies on this.
static_assert(CostsAtLeastTwo(), "every listed instruction costs at least 2 cycles");

} // namespace cpu
