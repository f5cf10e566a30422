// The debugger's texts, byte for byte.
#include "tests/cpu/flat_bus.h"

namespace {

using DisassembleTest = CpuTest;

// One instruction at address `at`, the text expected for it, and CPU_PC after the call.
struct Line {
    int at;
    std::vector<int> bytes;
    const char* text;
    int pcAfter;
};

TEST_F(DisassembleTest, OneLinePerInstruction) {
    // Operands print without leading zeros, and a branch prints its target: $C008 with offset $F8
    // (-8) gives $C000, and $C002 with $80 (-128) gives $BF82. An opcode without a name prints
    // "---" and takes one byte, so the $44 after $02 is left for the next call.
    const Line cases[] = {
        {0xC000, {0xA9, 0x10}, "C000 A9 10    : LDA #$10", 0xC002},
        {0xC002, {0x8D, 0x00, 0x20}, "C002 8D 00 20 : STA $2000", 0xC005},
        {0xC005, {0xEA}, "C005 EA       : NOP ", 0xC006},
        {0xC006, {0xD0, 0xF8}, "C006 D0 F8    : BNE $C000", 0xC008},
        {0xC008, {0xB1, 0x05}, "C008 B1 05    : LDA ($5),Y", 0xC00A},
        {0xC00A, {0x6C, 0xFC, 0xFF}, "C00A 6C FC FF : JMP ($FFFC)", 0xC00D},
        {0xC00D, {0x02, 0x44}, "C00D 02       : --- ", 0xC00E},
        {0x0005, {0xA5, 0x00}, "0005 A5 00    : LDA $0", 0x0007},
        {0xC000, {0xD0, 0x80}, "C000 D0 80    : BNE $BF82", 0xC002},
        {0xC000, {0xD0, 0x7F}, "C000 D0 7F    : BNE $C081", 0xC002},
        {0xC000, {0xBD, 0xF0, 0xFF}, "C000 BD F0 FF : LDA $FFF0,X", 0xC003},
        {0xC000, {0xBE, 0x0A, 0x00}, "C000 BE 0A 00 : LDX $A,Y", 0xC003},
        {0xC000, {0x95, 0x0A}, "C000 95 0A    : STA $A,X", 0xC002},
        {0xC000, {0xB6, 0xFF}, "C000 B6 FF    : LDX $FF,Y", 0xC002},
        {0xC000, {0x81, 0x00}, "C000 81 00    : STA ($0,X)", 0xC002},
        {0xC000, {0x83, 0x12}, "C000 83 12    : STA $C014", 0xC002},
        // Past the top of memory the missing bytes read 0 and CPU_PC wraps.
        {0xFFFF, {0xAD}, "FFFF AD 00 00 : LDA $0", 0x0002},
        {0xFFFE, {0x4C, 0x34}, "FFFE 4C 34 00 : JMP $34", 0x0001},
        {0xFFFF, {0xD0}, "FFFF D0 00    : BNE $1", 0x0001},
    };
    for (const auto& k : cases) {
        SetUp();
        CPU_X = 0x55; // an indexed operand shows the base only
        // The address is not wrapped here, so rows near $FFFF list only the bytes that fit below
        // the top.
        int a = k.at;
        for (int b : k.bytes)
            CPU_Memory[a++] = static_cast<int16_t>(b);
        CPU_PC = k.at;
        EXPECT_EQ(CPU_Disassemble(), k.text);
        EXPECT_HEX_EQ(CPU_PC, k.pcAfter) << k.text;
        // Producing the text must leave no bus entry, even for an instruction that names $2000.
        EXPECT_TRUE(BusLog.empty());
    }
}

// CPU_PC is the only link between the calls: lengths 2, 3, 1 and 2 lead from $C000 to $C008.
TEST_F(DisassembleTest, SuccessiveCallsWalkForward) {
    Place(0xC000, {0xA9, 0x10, 0x8D, 0x00, 0x20, 0xEA, 0xD0, 0xF8});
    const char* lines[] = {"C000 A9 10    : LDA #$10", "C002 8D 00 20 : STA $2000",
                           "C005 EA       : NOP ", "C006 D0 F8    : BNE $C000"};
    for (const char* line : lines)
        EXPECT_EQ(CPU_Disassemble(), line);
    EXPECT_HEX_EQ(CPU_PC, 0xC008);
    // LDA #$10 would have left $10 here.
    EXPECT_HEX_EQ(CPU_A, 0); // nothing ran
}

using RegisterTextTest = CpuTest;

TEST_F(RegisterTextTest, ThreeLinesJoinedByCrLf) {
    struct Case {
        int pc, s, a, x, y, flags;
        const char* text;
    };
    const Case cases[] = {
        {0xC000, 0xFF, 0, 0, 0, 0x00,
         "PC=$C000    SP=$01FF\r\nAC=$00 XR=$00 YR=$00\r\n   flags= nv-bdizc"},
        {0x0005, 0x00, 0x0F, 0xA0, 0x01, 0xFF,
         "PC=$0005    SP=$0100\r\nAC=$0F XR=$A0 YR=$01\r\n   flags= NV-BDIZC"},
        {0x8001, 0xFD, 0xFF, 0x10, 0xEE, 0x95,
         "PC=$8001    SP=$01FD\r\nAC=$FF XR=$10 YR=$EE\r\n   flags= Nv-BdIzC"},
    };
    for (const auto& k : cases) {
        CPU_PC = k.pc;
        CPU_S = static_cast<int16_t>(k.s);
        CPU_A = static_cast<int16_t>(k.a);
        CPU_X = static_cast<int16_t>(k.x);
        CPU_Y = static_cast<int16_t>(k.y);
        SetFlags(k.flags);
        EXPECT_EQ(CPU_RegisterText(), k.text);
    }
}

TEST_F(RegisterTextTest, AfterResetAndAfterBreak) {
    // Two vectors, low byte first: reset at $FFFC leads to $C000, and BRK at $FFFE leads to $D000.
    Place(0xFFFC, {0x00, 0xC0, 0x00, 0xD0});
    CPU_Reset();
    EXPECT_EQ(CPU_RegisterText(),
              "PC=$C000    SP=$01FF\r\nAC=$00 XR=$00 YR=$00\r\n   flags= nv-bdizc");
    Step(); // BRK at $C000
    EXPECT_EQ(CPU_RegisterText(),
              "PC=$D000    SP=$01FC\r\nAC=$00 XR=$00 YR=$00\r\n   flags= nv-BdIzc");
}

} // namespace
