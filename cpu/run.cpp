#include "cpu/cpu.h"

#include "cpu/internal.h"
#include "cpu/execute.h"

using namespace cpu;

#if !defined(__GNUC__)
#error "the executor dispatches with computed goto, which GCC and clang build"
#endif

// The 256 opcodes, each as X(high digit, low digit).
// clang-format off
#define CPU_ROW(X, H) X(H, 0) X(H, 1) X(H, 2) X(H, 3) X(H, 4) X(H, 5) X(H, 6) X(H, 7) \
                      X(H, 8) X(H, 9) X(H, A) X(H, B) X(H, C) X(H, D) X(H, E) X(H, F)
#define CPU_ALL_OPCODES(X) CPU_ROW(X, 0) CPU_ROW(X, 1) CPU_ROW(X, 2) CPU_ROW(X, 3) \
    CPU_ROW(X, 4) CPU_ROW(X, 5) CPU_ROW(X, 6) CPU_ROW(X, 7) CPU_ROW(X, 8) CPU_ROW(X, 9) \
    CPU_ROW(X, A) CPU_ROW(X, B) CPU_ROW(X, C) CPU_ROW(X, D) CPU_ROW(X, E) CPU_ROW(X, F)
// clang-format on

// One dispatch per instruction: every opcode has its own piece of code, with
// its addressing mode and operation fixed from the opcode table's data at
// compile time, and ends with the budget test, the next fetch and a jump
// through one table of 256 labels. Cycles come from OpcodeTable at run time.
int16_t CPU_Run(int16_t target) {
#define CPU_LABEL(H, L) &&op_##H##L,
    static const void* const kLabels[256] = {CPU_ALL_OPCODES(CPU_LABEL)};
#undef CPU_LABEL

    CPU_Cycles = 0;
    Regs r;
    r.Reload();
    r.cycles = 0;

// The budget test comes before every instruction, the first included.
#define CPU_NEXT()                                                                                 \
    do {                                                                                           \
        if (r.cycles > target) goto done;                                                          \
        r.op = static_cast<int16_t>(Byte(r.pc));                                                   \
        r.pc = (r.pc + 1) & 0xFFFF;                                                                \
        r.cycles = static_cast<int16_t>(r.cycles + OpcodeTable[r.op].Cycles);                      \
        goto* kLabels[r.op];                                                                       \
    } while (0)

    CPU_NEXT();

#define CPU_HANDLER(H, L)                                                                          \
    op_##H##L : Execute<0x##H##L>(r);                                                              \
    CPU_NEXT();
    CPU_ALL_OPCODES(CPU_HANDLER)
#undef CPU_HANDLER
#undef CPU_NEXT

done:
    r.Publish();
    return static_cast<int16_t>(target - r.cycles);
}
