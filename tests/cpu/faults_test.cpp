// The faults that end the program: a message box captioned "Quillaro", then
// the end, with no further instruction run.
#include "platform/headless.h"
#include "tests/cpu/flat_bus.h"

namespace {

class FaultTest : public CpuTest {
  protected:
    void SetUp() override {
        CpuTest::SetUp();
        backend.messages.clear();
        backend.endHook = [] { throw ProgramEnded{}; };
        SetBackend(&backend);
    }
    void TearDown() override { SetBackend(nullptr); }

    // The faulting instruction at $C000, then a store that must never happen.
    void ExpectEnds(std::initializer_list<int> code, const std::string& text) {
        int a = 0xC000;
        for (int b : code)
            CPU_Memory[a++] = static_cast<int16_t>(b);
        Place(a, {0x8D, 0x00, 0x03, 0x8D, 0x01, 0x03}); // STA $0300; STA $0301
        CPU_A = 0x55;
        EXPECT_THROW(CPU_Run(688), ProgramEnded);
        ASSERT_EQ(backend.messages.size(), 1u);
        EXPECT_EQ(backend.messages[0].text, text);
        EXPECT_EQ(backend.messages[0].caption, "Quillaro");
        EXPECT_EQ(backend.messages[0].icon, MsgIcon::None);
        EXPECT_HEX_EQ(CPU_Memory[0x0300], 0);
        for (const BusAccess& access : BusLog)
            EXPECT_NE(access.kind, BusAccess::Write);
    }

    HeadlessBackend backend;
};

TEST_F(FaultTest, UnlistedOpcodeNamesItInHex) {
    struct Case {
        int opcode;
        const char* hex;
    };
    const Case cases[] = {{0x02, "2"}, {0xFF, "FF"}, {0x1A, "1A"}, {0x80, "80"}, {0x89, "89"}};
    for (const auto& k : cases) {
        SetUp();
        ExpectEnds(
            {k.opcode},
            std::string("Oh my god ! O opcode: ") + k.hex +
                " tipo, ainda n\xC3\xA3o foi reconhecido/emulado, e n\xC3\xA3o funciona ...");
        EXPECT_HEX_EQ(CPU_PC, 0xC001); // the fetch has moved past the opcode
        EXPECT_EQ(CPU_Cycles, 0);      // and added its 0 cycles
        TearDown();
    }
}

TEST_F(FaultTest, UnlistedOpcodeAfterOtherInstructions) {
    Place(0xC000, {0xE8, 0xE8, 0x02, 0x8D, 0x00, 0x03}); // INX; INX; $02; STA $0300
    CPU_A = 0x55;
    EXPECT_THROW(CPU_Run(688), ProgramEnded);
    EXPECT_HEX_EQ(CPU_X, 2);
    EXPECT_HEX_EQ(CPU_Memory[0x0300], 0);
    EXPECT_EQ(backend.messages.size(), 1u);
}

// Decimal mode stops ADC and SBC before their operand is read.
TEST_F(FaultTest, DecimalAddAndSubtract) {
    struct Case {
        std::vector<int> code; // SED, then the instruction
        const char* text;
    };
    const Case cases[] = {
        {{0xF8, 0x65, 0x10}, "Not Implemented decimal ADC"},
        {{0xF8, 0x69, 0x10}, "Not Implemented decimal ADC"},
        {{0xF8, 0x7D, 0x00, 0x02}, "Not Implemented decimal ADC"},
        {{0xF8, 0xE5, 0x10}, "Not implemented decimal SBC"},
        {{0xF8, 0xF1, 0x10}, "Not implemented decimal SBC"},
    };
    for (const auto& k : cases) {
        SetUp();
        int a = 0xC000;
        for (int b : k.code)
            CPU_Memory[a++] = static_cast<int16_t>(b);
        Place(a, {0x8D, 0x00, 0x03});
        CPU_A = 0x55;
        EXPECT_THROW(CPU_Run(688), ProgramEnded);
        ASSERT_EQ(backend.messages.size(), 1u);
        EXPECT_EQ(backend.messages[0].text, k.text);
        EXPECT_EQ(backend.messages[0].caption, "Quillaro");
        EXPECT_EQ(backend.messages[0].icon, MsgIcon::None);
        EXPECT_TRUE(BusLog.empty()) << k.text; // not even the operand read
        EXPECT_HEX_EQ(CPU_PC, 0xC000 + static_cast<int>(k.code.size()));
        EXPECT_HEX_EQ(CPU_A, 0x55);
        EXPECT_HEX_EQ(CPU_Memory[0x0300], 0);
        TearDown();
    }
}

TEST_F(FaultTest, DecimalFlagAloneIsAccepted) {
    // SED; LDA #$09; CLD; ADC #$01; STA $0300; JMP *
    Place(0xC000, {0xF8, 0xA9, 0x09, 0xD8, 0x69, 0x01, 0x8D, 0x00, 0x03, 0x4C, 0x09, 0xC0});
    CPU_Run(688);
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_HEX_EQ(CPU_Memory[0x0300], 0x0A);
}

// Without a hook the headless backend really ends the process.
TEST(FaultDeathTest, UnlistedOpcodeEndsTheProcess) {
    EXPECT_EXIT(
        {
            HeadlessBackend backend;
            backend.exitCode = 7;
            SetBackend(&backend);
            CPU_BuildOpcodeTable();
            CPU_PC = 0xC000;
            CPU_Memory[0xC000] = 0x02;
            CPU_Run(688);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace

namespace {

// Whatever bytes a program is made of, the processor keeps its state in
// range and reads and writes only inside CPU_Memory (the sanitizer build
// checks the second half). An unlisted opcode ends the run; the next round
// starts elsewhere.
TEST_F(FaultTest, RandomProgramsKeepTheStateInRange) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 24);
    };
    for (int round = 0; round < 300; ++round) {
        for (int a = 0; a <= 0xFFFF; ++a)
            CPU_Memory[a] = static_cast<int16_t>(next());
        CPU_PC = next() * 256 + next();
        CPU_A = static_cast<int16_t>(next()), CPU_X = static_cast<int16_t>(next());
        CPU_Y = static_cast<int16_t>(next()), CPU_S = static_cast<int16_t>(next());
        SetFlags(next() & ~0x08);
        BusLog.clear();
        try {
            CPU_Run(688);
        } catch (const ProgramEnded&) {
        }
        SCOPED_TRACE(round);
        ASSERT_GE(CPU_PC, 0);
        ASSERT_LE(CPU_PC, 0xFFFF);
        ASSERT_HEX_EQ(CPU_Memory[kMemorySize - 1], 0);
        for (int16_t r : {CPU_A, CPU_X, CPU_Y, CPU_S}) {
            ASSERT_GE(r, 0);
            ASSERT_LE(r, 0xFF);
        }
        for (int16_t f : {Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z, Flag_C})
            ASSERT_TRUE(f == 0 || f == -1);
        for (const BusAccess& access : BusLog) {
            ASSERT_GE(access.address, 0);
            ASSERT_LE(access.address, 0xFFFF);
        }
    }
}

} // namespace
