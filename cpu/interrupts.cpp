#include "cpu/cpu.h"

#include "cpu/internal.h"

using namespace cpu;

// S becomes $FF (not $FD) and I ends clear (not set). Flag_B, memory and the
// cycle count are left as they are.
void CPU_Reset() {
    CPU_S = 0xFF;
    CPU_A = CPU_X = CPU_Y = 0;
    Flag_N = Flag_V = Flag_D = Flag_I = Flag_Z = Flag_C = 0;
    CPU_PC = 256 * Byte(0xFFFD) + Byte(0xFFFC);
}

// Non-maskable: Flag_I is not tested, and no cycles are counted.
void CPU_NMI() {
    Push(CPU_PC >> 8);
    Push(CPU_PC);
    Flag_B = 0; // stays clear after the interrupt
    Push(ComposeStatus());
    Flag_I = -1;
    CPU_PC = 256 * Byte(0xFFFB) + Byte(0xFFFA);
}

int32_t CPU_GetPC() {
    return CPU_PC;
}
void CPU_SetPC(int32_t pc) {
    CPU_PC = pc;
}
