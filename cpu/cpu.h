// The 6502 processor: registers, flags, the 64 KB address space, the opcode
// table, the executor, reset and interrupts, the disassembler.
//
// Byte registers and memory entries hold 0-255 in 16-bit signed integers.
// Flags are 16-bit booleans holding exactly 0 (clear) or -1 (set).
#pragma once

#include <cstdint>
#include <string>

// ---- Processor state (all zero at program start) ---------------------------
extern int16_t CPU_A, CPU_X, CPU_Y;
extern int16_t CPU_S;   // next free stack slot is $0100 + CPU_S
extern int32_t CPU_PC;  // kept in $0000-$FFFF: wrapped wherever it moves

extern int16_t Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z, Flag_C;

// $0000-$FFFF plus one entry at 65536 that is never written and reads 0: the
// second byte of a two-byte read at $FFFF.
inline constexpr int kMemorySize = 65537;
extern int16_t CPU_Memory[kMemorySize];

extern int16_t CPU_Cycles;  // counted by CPU_Run; NES_Write adds 513 per DMA

// Executor scratch values of the current instruction.
extern int16_t CurOpcode;
extern int32_t EffAddr;  // left unchanged by the relative and implied modes
extern int16_t BranchOffset;

// ---- Opcode table ----------------------------------------------------------
enum AddrModeId : int16_t {
    AM_ABSX = 1, AM_IMM = 2, AM_REL = 3, AM_ABSY = 4, AM_ABS = 5, AM_ZP = 6, AM_ZPX = 7,
    AM_ZPY = 8, AM_IMPL = 9, AM_INDX = 10, AM_INDY = 11, AM_IND = 12, AM_NONE = 13,
};

struct OpcodeEntry {
    char Mnemonic[4];  // three letters and a terminating zero; "---" when not listed
    int16_t AddrMode;
    int16_t Cycles;
};
extern OpcodeEntry OpcodeTable[256];

void CPU_BuildOpcodeTable();

// ---- Executor --------------------------------------------------------------
// Runs whole instructions while CPU_Cycles <= target; returns target - CPU_Cycles.
int16_t CPU_Run(int16_t target);

// ---- Reset and interrupts --------------------------------------------------
void CPU_Reset();
void CPU_NMI();
int32_t CPU_GetPC();
void CPU_SetPC(int32_t pc);

// ---- Status byte -----------------------------------------------------------
int16_t CPU_ComposeStatus();           // bit 5 always 0, bit 4 = Flag_B
void CPU_DecomposeStatus(int16_t p);   // all seven flags; bit 5 ignored

// ---- Disassembler and register dump ----------------------------------------
std::string CPU_Disassemble();   // one line; advances CPU_PC past the instruction
std::string CPU_RegisterText();  // three lines joined by CR LF
