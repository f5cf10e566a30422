/*
 * Defines the processor's memory and the globals that Regs reloads from and publishes to.
 */
#include "cpu/cpu.h"

#include "cpu/internal.h"

int16_t CPU_A = 0, CPU_X = 0, CPU_Y = 0;
int16_t CPU_S = 0;
int32_t CPU_PC = 0;

int16_t Flag_N = 0, Flag_V = 0, Flag_B = 0, Flag_D = 0, Flag_I = 0, Flag_Z = 0, Flag_C = 0;

int16_t CPU_Memory[kMemorySize] = {};
// Restarts at 0 on each CPU_Run call.
int16_t CPU_Cycles = 0;

int16_t CurOpcode = 0;
int32_t EffAddr = 0;
// Signed: operand byte $FE is held as -2.
int16_t BranchOffset = 0;

int16_t CPU_ComposeStatus() {
    return cpu::ComposeStatus();
}
void CPU_DecomposeStatus(int16_t p) {
    cpu::DecomposeStatus(p);
}
