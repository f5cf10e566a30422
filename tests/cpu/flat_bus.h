// A flat 64 KB bus for the processor tests: NES_Read / NES_Write reach
// CPU_Memory itself, with no mirrors and no registers, and every call is
// logged, so a test can tell the accesses that go through the bus from those
// the processor makes directly.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

#include "cpu/cpu.h"
#include "tests/cpu/expect.h"

struct BusAccess {
    enum Kind { Read, Write } kind;
    int32_t address;
    int value; // the value written, or the value the read returned
    bool operator==(const BusAccess&) const = default;
};
std::ostream& operator<<(std::ostream& os, const BusAccess& a);

extern std::vector<BusAccess> BusLog;
// Runs inside every NES_Write, as a command run from the event pump of a
// palette write would; cleared by CpuTest::SetUp.
extern void (*OnBusWrite)();

inline BusAccess R(int32_t address, int value) {
    return {BusAccess::Read, address, value};
}
inline BusAccess W(int32_t address, int value) {
    return {BusAccess::Write, address, value};
}

// Clean processor state (all zero, S = $FF, PC = $C000), the opcode table
// built, memory cleared and the bus log empty.
class CpuTest : public ::testing::Test {
  protected:
    void SetUp() override;

    static void Place(int address, std::initializer_list<int> bytes);
    // Runs exactly one instruction and returns CPU_Run's result.
    static int Step() { return CPU_Run(1); }
    // Sets the seven flags from a status byte.
    static void SetFlags(int p) { CPU_DecomposeStatus(static_cast<int16_t>(p)); }
    static int Flags() { return CPU_ComposeStatus(); }
};
