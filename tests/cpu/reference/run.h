// The executor as it was before it dispatched once per instruction: a
// dispatch on the addressing mode, then one on the opcode, on the globals
// directly. The equivalence tests run it beside CPU_Run.
#pragma once

#include <cstdint>

// CPU_Run's contract: runs whole instructions while CPU_Cycles <= target and
// returns target - CPU_Cycles.
int16_t Reference_Run(int16_t target);
