// The run loop's budget: CPU_Cycles <= target is tested before every
// instruction, each instruction's table cycles are added before it runs.
#include <algorithm>

#include "tests/cpu/flat_bus.h"

namespace {

using RunTest = CpuTest;

TEST_F(RunTest, TargetOfOneRunsExactlyOneInstruction) {
    struct Case {
        std::vector<int> code;
        int result, pcAfter;
    };
    const Case cases[] = {
        {{0xEA, 0xEA}, -1, 0xC001},             // NOP, 2 cycles
        {{0xA9, 0x10, 0xEA}, -2, 0xC002},       // LDA #, 3
        {{0x00, 0xEA}, -6, 0xD000},             // BRK, 7
        {{0x85, 0x10, 0xEA}, -1, 0xC002},       // STA zp, 2
        {{0x20, 0x00, 0xD0}, -5, 0xD000},       // JSR, 6
        {{0xF0, 0x10, 0xEA}, -1, 0xC002},       // BEQ not taken, 2
        {{0xD0, 0x10, 0xEA}, -2, 0xC012},       // BNE taken, 2 + 1
        {{0x1E, 0x00, 0x02, 0xEA}, -6, 0xC003}, // ASL abs,X, 7
    };
    for (const auto& k : cases) {
        SetUp();
        Place(0xFFFE, {0x00, 0xD0});
        int a = 0xC000;
        for (int b : k.code)
            CPU_Memory[a++] = static_cast<int16_t>(b);
        SCOPED_TRACE(cpucheck::OpcodeText(k.code[0]));
        EXPECT_EQ(CPU_Run(1), k.result);
        EXPECT_HEX_EQ(CPU_PC, k.pcAfter);
    }
}

TEST_F(RunTest, BandOfNopsOverrunsByTwo) {
    std::fill(CPU_Memory + 0xC000, CPU_Memory + 0xD000, 0xEA);
    EXPECT_EQ(CPU_Run(688), -2);
    EXPECT_HEX_EQ(CPU_PC, 0xC000 + 345);
    EXPECT_EQ(CPU_Cycles, 690);
}

// The frame loop passes the previous result plus 688: an overrun shortens the
// next band, so over many bands the count stays close to 688 per band.
TEST_F(RunTest, OverrunCarriesIntoTheNextBand) {
    std::fill(CPU_Memory + 0x8000, CPU_Memory + 0xFFFF, 0xA5); // LDA zp, 3 cycles each
    CPU_PC = 0x8000;
    int carry = 0;
    int cycles = 0;
    for (int band = 0; band < 10; ++band) {
        const int target = carry + 688;
        carry = CPU_Run(static_cast<int16_t>(target));
        EXPECT_LE(carry, -1);
        EXPECT_GE(carry, -3);
        cycles += target - carry;
    }
    EXPECT_EQ(cycles, 3 * ((CPU_PC - 0x8000) / 2));
    EXPECT_GE(cycles, 6880);
    EXPECT_LE(cycles, 6880 + 3);
}

TEST_F(RunTest, TargetZeroStillRunsOne) {
    Place(0xC000, {0xEA, 0xEA});
    EXPECT_EQ(CPU_Run(0), -2);
    EXPECT_HEX_EQ(CPU_PC, 0xC001);
}

TEST_F(RunTest, NegativeTargetRunsNothing) {
    Place(0xC000, {0xE8});
    CPU_Cycles = 123;
    EXPECT_EQ(CPU_Run(-5), -5);
    EXPECT_HEX_EQ(CPU_PC, 0xC000);
    EXPECT_HEX_EQ(CPU_X, 0);
    EXPECT_EQ(CPU_Cycles, 0);
}

} // namespace

TEST_F(RunTest, ProgramCounterSetDuringAWriteStillFetchesInsideMemory) {
    // STA $10, then NOP at $C002; during the write something sets CPU_PC
    // past $FFFF (to $1C002): the next fetch wraps to $C002.
    Place(0xC000, {0x85, 0x10, 0xEA});
    OnBusWrite = [] { CPU_PC = 0x1C002; };
    EXPECT_EQ(CPU_Run(3), -1); // STA (2 cycles), then NOP (2)
    EXPECT_HEX_EQ(CPU_PC, 0xC003);
}
