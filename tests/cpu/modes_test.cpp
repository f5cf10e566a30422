// Addressing modes: where the operand is, how far CPU_PC moves, and that the
// only bus access is the one data read at EffAddr (pointer and operand bytes
// are read from CPU_Memory directly).
#include "tests/cpu/flat_bus.h"

namespace {

struct ModeCase {
    const char* name;
    std::vector<int> code; // placed at $C000
    int x, y;
    std::vector<std::pair<int, int>> memory; // (address, byte)
    int effAddr;
    int pcAfter;
};

void PrintTo(const ModeCase& k, std::ostream* os) {
    *os << k.name;
}

class ModeTest : public CpuTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, LoadsFromEffectiveAddress) {
    const ModeCase& k = GetParam();
    int a = 0xC000;
    for (int b : k.code)
        CPU_Memory[a++] = static_cast<int16_t>(b);
    for (auto [addr, v] : k.memory)
        CPU_Memory[addr] = static_cast<int16_t>(v);
    CPU_Memory[k.effAddr] = 0x5A; // what the load must find
    CPU_X = static_cast<int16_t>(k.x);
    CPU_Y = static_cast<int16_t>(k.y);

    Step();

    EXPECT_HEX_EQ(EffAddr, k.effAddr);
    EXPECT_HEX_EQ(CPU_PC, k.pcAfter);
    ASSERT_EQ(BusLog, (std::vector<BusAccess>{R(k.effAddr, 0x5A)}));
    EXPECT_HEX_EQ(k.code[0] == 0xB6 ? CPU_X : CPU_A, 0x5A); // $B6 is LDX
}

const ModeCase kModes[] = {
    {"Immediate", {0xA9, 0x5A}, 0, 0, {}, 0xC001, 0xC002},
    {"ZeroPage", {0xA5, 0x80}, 0, 0, {}, 0x0080, 0xC002},
    {"ZeroPageXWrapsInPage", {0xB5, 0xF0}, 0x20, 0, {}, 0x0010, 0xC002},
    {"ZeroPageYWrapsInPage", {0xB6, 0xF0}, 0, 0x20, {}, 0x0010, 0xC002},
    {"Absolute", {0xAD, 0x34, 0x12}, 0, 0, {}, 0x1234, 0xC003},
    {"AbsoluteX", {0xBD, 0x00, 0x12}, 0x34, 0, {}, 0x1234, 0xC003},
    {"AbsoluteXWrapsAtTop", {0xBD, 0xF0, 0xFF}, 0x20, 0, {}, 0x0010, 0xC003},
    {"AbsoluteYWrapsAtTop", {0xB9, 0xF0, 0xFF}, 0, 0x20, {}, 0x0010, 0xC003},
    {"IndexedIndirect", {0xA1, 0x40}, 0x05, 0, {{0x45, 0x34}, {0x46, 0x12}}, 0x1234, 0xC002},
    // The pointer index wraps in page 0, but its high byte at $FF comes from $0100.
    {"IndexedIndirectPointerAtFF",
     {0xA1, 0xFF},
     0,
     0,
     {{0xFF, 0x34}, {0x100, 0x12}, {0x00, 0x77}},
     0x1234,
     0xC002},
    {"IndexedIndirectIndexWraps",
     {0xA1, 0xF0},
     0x15,
     0,
     {{0x05, 0x00}, {0x06, 0x03}},
     0x0300,
     0xC002},
    {"IndirectIndexed", {0xB1, 0x10}, 0, 0x05, {{0x10, 0x00}, {0x11, 0x03}}, 0x0305, 0xC002},
    {"IndirectIndexedPointerAtFF",
     {0xB1, 0xFF},
     0,
     0x01,
     {{0xFF, 0xFF}, {0x100, 0x12}, {0x00, 0x77}},
     0x1300,
     0xC002},
    {"IndirectIndexedWrapsAtTop",
     {0xB1, 0x20},
     0,
     0x20,
     {{0x20, 0xF0}, {0x21, 0xFF}},
     0x0010,
     0xC002},
};

INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

using IndirectJumpTest = CpuTest;

TEST_F(IndirectJumpTest, PointerAtPageEndTakesHighByteFromNextPage) {
    Place(0xC000, {0x6C, 0xFF, 0x10});
    Place(0x10FF, {0x34, 0x12});
    CPU_Memory[0x1000] = 0x99; // what a page-wrapping pointer would use
    Step();
    EXPECT_HEX_EQ(CPU_PC, 0x1234);
    EXPECT_TRUE(BusLog.empty());
}

TEST_F(IndirectJumpTest, PointerAtFFFFTakesHighByteZero) {
    Place(0xC000, {0x6C, 0xFF, 0xFF});
    CPU_Memory[0xFFFF] = 0x34;
    CPU_Memory[0x0000] = 0x99;
    Step();
    EXPECT_HEX_EQ(CPU_PC, 0x0034);
    EXPECT_HEX_EQ(CPU_Memory[kMemorySize - 1], 0);
}

TEST_F(IndirectJumpTest, JumpAndCallNeverTouchTheirTarget) {
    Place(0xC000, {0x4C, 0x00, 0xD0}); // JMP $D000
    Place(0xD000, {0x20, 0x00, 0xE0}); // JSR $E000
    Step();
    Step();
    EXPECT_HEX_EQ(CPU_PC, 0xE000);
    EXPECT_TRUE(BusLog.empty());
}

// $83 is STA with a relative operand: the byte fills BranchOffset and A goes
// to whatever EffAddr the previous instruction left.
TEST_F(IndirectJumpTest, Opcode83StoresAtThePreviousEffectiveAddress) {
    Place(0xC000, {0xAD, 0x00, 0x02, 0x83, 0x77}); // LDA $0200; $83 $77
    CPU_Memory[0x0200] = 0x3C;
    Step();
    BusLog.clear();
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_HEX_EQ(CPU_PC, 0xC005);
    EXPECT_HEX_EQ(BranchOffset, 0x77);
    EXPECT_EQ(BusLog, (std::vector<BusAccess>{W(0x0200, 0x3C)}));
}

// An instruction whose operand bytes straddle $FFFF: the byte at 65536 is 0
// and CPU_PC wraps to the bottom of memory.
TEST_F(IndirectJumpTest, OperandAtTopOfMemoryWraps) {
    CPU_PC = 0xFFFE;
    Place(0xFFFE, {0xAD, 0x34}); // LDA $0034 (high byte from 65536)
    CPU_Memory[0x0034] = 0x66;
    Step();
    EXPECT_HEX_EQ(EffAddr, 0x0034);
    EXPECT_HEX_EQ(CPU_A, 0x66);
    EXPECT_HEX_EQ(CPU_PC, 0x0001);
}

TEST_F(IndirectJumpTest, FetchAtFFFFContinuesAtZero) {
    CPU_PC = 0xFFFF;
    Place(0xFFFF, {0xEA});
    Place(0x0000, {0xE8}); // INX
    Step();
    EXPECT_HEX_EQ(CPU_PC, 0x0000);
    Step();
    EXPECT_HEX_EQ(CPU_X, 1);
    EXPECT_HEX_EQ(CPU_PC, 0x0001);
}

} // namespace
