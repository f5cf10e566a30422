// One opcode as the executor runs it: its addressing mode (cpu/addressing.h)
// and its operation (cpu/operations.h), both taken from the opcode table at
// compile time. Included only by the executor (cpu/run.cpp).
#pragma once

#include "cpu/addressing.h"
#include "cpu/opcode_data.h"
#include "cpu/operations.h"

namespace cpu {

// Every listed opcode's mode is one its operation takes.
constexpr bool EveryModeFits() {
    for (const OpcodeEntry& e : kOpcodes)
        if (!ModeFits(OperationOf(e), e.AddrMode)) return false;
    return true;
}
static_assert(EveryModeFits());

template <int Opcode> CPU_INLINE void Execute(Regs& r) {
    constexpr OpcodeEntry entry = kOpcodes[Opcode];
    Locate<entry.AddrMode>(r);
    Operate<OperationOf(entry), entry.AddrMode>(r);
}

} // namespace cpu
