// The status byte and the stack page.
#include "tests/cpu/flat_bus.h"

namespace {

using StatusTest = CpuTest;

// The flags stand in the order of their bits, 7, 6, 4, 3, 2, 1 and 0; bit 5 has no field.
struct ComposeCase {
    int16_t n, v, b, d, i, z, c;
    int expected;
};

TEST_F(StatusTest, ComposesBit5AsZero) {
    const ComposeCase cases[] = {
        {-1, -1, -1, -1, -1, -1, -1, 0xDF},
        {-1, 0, 0, 0, 0, 0, -1, 0x81},
        {0, 0, 0, 0, 0, 0, 0, 0x00},
        {0, -1, 0, -1, 0, -1, 0, 0x4A},
        {0, 0, -1, 0, -1, 0, 0, 0x14},
        {1, 0, 0, 0, 0, 0, 1, 0x81}, // any nonzero value counts as set
    };
    for (const auto& k : cases) {
        Flag_N = k.n, Flag_V = k.v, Flag_B = k.b, Flag_D = k.d;
        Flag_I = k.i, Flag_Z = k.z, Flag_C = k.c;
        EXPECT_STATUS_EQ(CPU_ComposeStatus(), k.expected);
    }
}

TEST_F(StatusTest, DecomposesIntoZeroOrMinusOneIgnoringBit5) {
    struct Case {
        int p;
        int16_t n, v, b, d, i, z, c;
    };
    const Case cases[] = {
        {0xFF, -1, -1, -1, -1, -1, -1, -1},
        {0x20, 0, 0, 0, 0, 0, 0, 0},
        {0x10, 0, 0, -1, 0, 0, 0, 0},
        {0xA5, -1, 0, 0, 0, -1, 0, -1},
    };
    for (const auto& k : cases) {
        // $5A starts with V, B, D and Z set and the rest clear, so the rows have to clear flags as
        // well as set them. $A5 is its exact complement and must flip all seven.
        SetFlags(0x5A);
        CPU_DecomposeStatus(static_cast<int16_t>(k.p));
        SCOPED_TRACE("status byte " + cpucheck::Hex(k.p));
        EXPECT_FLAG_EQ(Flag_N, k.n);
        EXPECT_FLAG_EQ(Flag_V, k.v);
        EXPECT_FLAG_EQ(Flag_B, k.b);
        EXPECT_FLAG_EQ(Flag_D, k.d);
        EXPECT_FLAG_EQ(Flag_I, k.i);
        EXPECT_FLAG_EQ(Flag_Z, k.z);
        EXPECT_FLAG_EQ(Flag_C, k.c);
    }
}

// PHA / PLA at both ends of the stack page; the stack never goes through the bus.
TEST_F(StatusTest, StackWrapsWithinPageOne) {
    // The push writes at $0100 and lowers S from $00 to $FF; the pull raises it back to $00 and
    // reads the same cell. LDA #0 in between wipes A, so the final $42 must come from the stack.
    CPU_S = 0x00;
    CPU_A = 0x42;
    Place(0xC000, {0x48, 0xA9, 0x00, 0x68}); // PHA; LDA #0; PLA
    Step();
    EXPECT_HEX_EQ(CPU_Memory[0x0100], 0x42);
    EXPECT_HEX_EQ(CPU_S, 0xFF);
    Step();
    Step();
    EXPECT_HEX_EQ(CPU_A, 0x42);
    EXPECT_HEX_EQ(CPU_S, 0x00);
    EXPECT_HEX_EQ(CPU_Memory[0x0200], 0);                      // nothing left page 1
    EXPECT_EQ(BusLog, (std::vector<BusAccess>{R(0xC002, 0)})); // only LDA's operand
}

// S is raised to $00 within its byte before the read, so the pull takes $0100 and not $0200.
TEST_F(StatusTest, PullAtFFReadsPageStart) {
    CPU_S = 0xFF;
    CPU_Memory[0x0100] = 0x99;
    Place(0xC000, {0x68}); // PLA
    Step();
    EXPECT_HEX_EQ(CPU_A, 0x99);
    EXPECT_HEX_EQ(CPU_S, 0x00);
    EXPECT_FLAG_EQ(Flag_N, -1);
}

} // namespace
