/*
 * Fills the run-time opcode table from the compile-time data.
 */
#include "cpu/cpu.h"

#include "cpu/opcode_data.h"

using namespace cpu;

// All zero until built, and 0 is no AddrModeId.
OpcodeEntry OpcodeTable[256];

void CPU_BuildOpcodeTable() {
    for (OpcodeEntry& e : OpcodeTable)
        e = ___;
    for (int op = 0; op < 256; ++op)
        if (kOpcodes[op].AddrMode != AM_NONE) OpcodeTable[op] = kOpcodes[op];
}
