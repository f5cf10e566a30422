/*
 * Checks reset, NMI and the program counter accessors by calling them directly, with the vectors
 * placed in flat memory. Looped cases call SetUp again so that nothing carries over from the
 * previous one.
 */
#include "tests/cpu/flat_bus.h"

namespace {

using InterruptTest = CpuTest;

TEST_F(InterruptTest, ResetLoadsVectorAndKeepsBMemoryAndCycles) {
    for (int16_t b : {int16_t{0}, int16_t{-1}}) {
        SetUp();
        Place(0xFFFC, {0x00, 0xC0});
        CPU_Memory[0x0300] = 0x77;
        CPU_A = 1, CPU_X = 2, CPU_Y = 3, CPU_S = 0x40;
        // $EF sets every flag except B, so one that reset left standing would show; B is then set
        // separately.
        SetFlags(0xEF);
        Flag_B = b;
        CPU_Cycles = 42;
        CPU_Reset();
        EXPECT_HEX_EQ(CPU_PC, 0xC000);
        EXPECT_HEX_EQ(CPU_S, 0xFF);
        EXPECT_HEX_EQ(CPU_A | CPU_X | CPU_Y, 0);
        EXPECT_STATUS_EQ(Flags(), b ? 0x10 : 0x00); // I ends clear too
        EXPECT_FLAG_EQ(Flag_B, b);
        EXPECT_HEX_EQ(CPU_Memory[0x0300], 0x77);
        EXPECT_EQ(CPU_Cycles, 42);
    }
}

TEST_F(InterruptTest, NmiPushesPcAndStatusWithBClear) {
    struct Case {
        int pc, s, flags;
        int at[3], pushed[3];
        int sAfter;
    };
    // The second row wraps within the stack page: from S = $01 the pushes land at $0101, $0100 and
    // $01FF, leaving $FE. In the last, $DF loses bit 4 and is pushed as $CF.
    const Case cases[] = {
        {0xC123, 0xFF, 0x03, {0x01FF, 0x01FE, 0x01FD}, {0xC1, 0x23, 0x03}, 0xFC},
        {0xC123, 0x01, 0x03, {0x0101, 0x0100, 0x01FF}, {0xC1, 0x23, 0x03}, 0xFE},
        {0x8000, 0xFF, 0x04, {0x01FF, 0x01FE, 0x01FD}, {0x80, 0x00, 0x04}, 0xFC}, // I set: taken
        {0x8000, 0xFF, 0xDF, {0x01FF, 0x01FE, 0x01FD}, {0x80, 0x00, 0xCF}, 0xFC}, // bit 4 clear
    };
    for (const auto& k : cases) {
        SetUp();
        // Low byte first, giving $9234.
        Place(0xFFFA, {0x34, 0x92});
        CPU_PC = k.pc;
        CPU_S = static_cast<int16_t>(k.s);
        SetFlags(k.flags);
        CPU_Cycles = 7;
        CPU_NMI();
        SCOPED_TRACE("NMI at PC " + cpucheck::Hex(k.pc) + ", S " + cpucheck::Hex(k.s) +
                     ", status " + cpucheck::StatusText(k.flags));
        for (int i = 0; i < 3; ++i)
            EXPECT_HEX_EQ(CPU_Memory[k.at[i]], k.pushed[i]) << "at " << cpucheck::Hex(k.at[i]);
        EXPECT_HEX_EQ(CPU_S, k.sAfter);
        EXPECT_HEX_EQ(CPU_PC, 0x9234);
        EXPECT_FLAG_EQ(Flag_I, -1);
        EXPECT_FLAG_EQ(Flag_B, 0);
        EXPECT_EQ(CPU_Cycles, 7);
        // The pushes and the vector fetch bypass NES_Write and NES_Read.
        EXPECT_TRUE(BusLog.empty());
    }
}

TEST_F(InterruptTest, ReturnFromNmiRestoresFlagsAndPc) {
    Place(0xFFFA, {0x00, 0x90});
    Place(0x9000, {0x78, 0x40}); // SEI; RTI
    CPU_PC = 0xC123;
    SetFlags(0x81);
    CPU_NMI();
    Step();
    Step();
    EXPECT_HEX_EQ(CPU_PC, 0xC123);
    EXPECT_STATUS_EQ(Flags(), 0x81);
    EXPECT_HEX_EQ(CPU_S, 0xFF);
}

TEST_F(InterruptTest, ProgramCounterAccessors) {
    // Both ends of the 16-bit range are tried.
    for (int32_t pc : {0x0000, 0xC000, 0xFFFF}) {
        CPU_SetPC(pc);
        EXPECT_HEX_EQ(CPU_GetPC(), pc);
        EXPECT_HEX_EQ(CPU_PC, pc);
    }
}

} // namespace
