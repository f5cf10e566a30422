// Small programs that compute something known, run in bands of 688 cycles
// the way the frame loop runs them, until they reach their closing JMP *.
#include "tests/cpu/flat_bus.h"

namespace {

class ProgramTest : public CpuTest {
  protected:
    // Runs bands until CPU_PC rests on `halt`; false if it never gets there.
    static bool RunUntil(int halt) {
        int carry = 0;
        for (int band = 0; band < 1000; ++band) {
            carry = CPU_Run(static_cast<int16_t>(carry + 688));
            if (CPU_PC == halt) return true;
        }
        return false;
    }
};

// Shift-and-add: A accumulates the high byte, the low byte is rotated in.
constexpr int kMultiply[] = {
    0xA9, 0x00,       // C000 LDA #0
    0x85, 0x13,       // C002 STA $13
    0xA2, 0x08,       // C004 LDX #8
    0x46, 0x11,       // C006 loop: LSR $11
    0x90, 0x03,       // C008 BCC skip
    0x18,             // C00A CLC
    0x65, 0x10,       // C00B ADC $10
    0x6A,             // C00D skip: ROR A
    0x66, 0x12,       // C00E ROR $12
    0xCA,             // C010 DEX
    0xD0, 0xF3,       // C011 BNE loop
    0x85, 0x13,       // C013 STA $13
    0x4C, 0x15, 0xC0, // C015 JMP $C015
};

TEST_F(ProgramTest, MultipliesTwoBytes) {
    const int pairs[][2] = {{0x37, 0x5B}, {0xFF, 0xFF}, {0x00, 0x80}, {0x01, 0x01}, {0x80, 0x02}};
    for (const auto& p : pairs) {
        SetUp();
        int a = 0xC000;
        for (int b : kMultiply)
            CPU_Memory[a++] = static_cast<int16_t>(b);
        CPU_Memory[0x10] = static_cast<int16_t>(p[0]);
        CPU_Memory[0x11] = static_cast<int16_t>(p[1]);
        ASSERT_TRUE(RunUntil(0xC015));
        EXPECT_EQ(CPU_Memory[0x12] + 256 * CPU_Memory[0x13], p[0] * p[1]) << p[0] << "*" << p[1];
    }
}

TEST_F(ProgramTest, SumsAPageThroughAPointer) {
    Place(0xC000, {
                      0xA9, 0x00,       // LDA #0
                      0x85, 0x00,       // STA $00
                      0x85, 0x01,       // STA $01
                      0xA9, 0x00,       // LDA #$00
                      0x85, 0x10,       // STA $10
                      0xA9, 0x03,       // LDA #$03
                      0x85, 0x11,       // STA $11
                      0xA0, 0x00,       // LDY #0
                      0x18,             // C010 loop: CLC
                      0xA5, 0x00,       // LDA $00
                      0x71, 0x10,       // ADC ($10),Y
                      0x85, 0x00,       // STA $00
                      0x90, 0x02,       // BCC next
                      0xE6, 0x01,       // INC $01
                      0xC8,             // C01B next: INY
                      0xD0, 0xF2,       // BNE loop
                      0x4C, 0x1E, 0xC0, // C01E JMP $C01E
                  });
    int expected = 0;
    for (int i = 0; i < 256; ++i) {
        CPU_Memory[0x0300 + i] = static_cast<int16_t>((i * 37 + 11) & 0xFF);
        expected += CPU_Memory[0x0300 + i];
    }
    ASSERT_TRUE(RunUntil(0xC01E));
    EXPECT_EQ(CPU_Memory[0x00] + 256 * CPU_Memory[0x01], expected);
}

TEST_F(ProgramTest, FillsFibonacciTableThroughASubroutine) {
    Place(0xC000, {
                      0xA9, 0x01,       // LDA #1
                      0x8D, 0x00, 0x02, // STA $0200
                      0x8D, 0x01, 0x02, // STA $0201
                      0xA2, 0x00,       // LDX #0
                      0x20, 0x20, 0xC0, // C00A loop: JSR next
                      0xE8,             // INX
                      0xE0, 0x0B,       // CPX #11
                      0xD0, 0xF8,       // BNE loop
                      0x4C, 0x12, 0xC0, // C012 JMP $C012
                  });
    Place(0xC020, {
                      0x48,             // next: PHA
                      0x18,             // CLC
                      0xBD, 0x00, 0x02, // LDA $0200,X
                      0x7D, 0x01, 0x02, // ADC $0201,X
                      0x9D, 0x02, 0x02, // STA $0202,X
                      0x68,             // PLA
                      0x60,             // RTS
                  });
    ASSERT_TRUE(RunUntil(0xC012));
    const int fib[] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};
    for (int i = 0; i < 13; ++i)
        EXPECT_HEX_EQ(CPU_Memory[0x0200 + i], fib[i]) << i;
    EXPECT_HEX_EQ(CPU_S, 0xFF);
    EXPECT_HEX_EQ(CPU_A, 1); // kept across the calls by PHA / PLA
}

} // namespace
