// What each group of instructions does to registers, flags and memory.
#include <utility>

#include "tests/cpu/flat_bus.h"

namespace {

// S and C name flag values in these tables, not the stack pointer CPU_S or the carry Flag_C.
constexpr int16_t S = -1; // a set flag
constexpr int16_t C = 0;  // a clear flag

using SemanticsTest = CpuTest;
using cpucheck::Hex;
using cpucheck::OpcodeText;
using cpucheck::RegisterName;
using cpucheck::StatusText;

// For SBC a set carry means no borrow, so the row 0xE9 with A 5, operand 3 and carry clear gives 5
// - 3 - 1 = 1. The expected flags come in the order C, V, N, Z.
struct ArithCase {
    int opcode; // immediate form
    int a, m, carry;
    int result;
    int16_t c, v, n, z;
};

// C follows the unsigned result and V the signed one. $50 + $50 = $A0 fits in a byte, so C is
// clear, but 80 + 80 = 160 passes +127, so V is set. $50 - $B0 borrows, which clears C, and as 80
// - (-80) it also sets V.
TEST_F(SemanticsTest, AddAndSubtractWithCarry) {
    const ArithCase cases[] = {
        {0x69, 0x50, 0x50, 0, 0xA0, C, S, S, C},
        {0x69, 0xFF, 0x01, 0, 0x00, S, C, C, S},
        {0x69, 0x7F, 0x00, 1, 0x80, C, S, S, C},
        {0x69, 0x80, 0xFF, 0, 0x7F, S, S, C, C},
        {0x69, 0x01, 0x01, 1, 0x03, C, C, C, C},
        {0x69, 0xFF, 0xFF, 1, 0xFF, S, C, S, C},
        {0xE9, 0x00, 0x01, 1, 0xFF, C, C, S, C},
        {0xE9, 0x05, 0x03, 0, 0x01, S, C, C, C},
        {0xE9, 0x80, 0x01, 1, 0x7F, S, S, C, C},
        {0xE9, 0xD0, 0xB0, 1, 0x20, S, C, C, C},
        {0xE9, 0x50, 0xB0, 1, 0xA0, C, S, S, C},
        {0xE9, 0x00, 0x00, 0, 0xFF, C, C, S, C},
        {0xE9, 0x40, 0x40, 1, 0x00, S, C, C, S},
        // The edges of the signed range: exactly +127 and exactly -128 do not
        // overflow, one past either does.
        {0x69, 0x7E, 0x01, 0, 0x7F, C, C, C, C},
        {0x69, 0x7E, 0x00, 1, 0x7F, C, C, C, C},
        {0x69, 0x7F, 0x01, 0, 0x80, C, S, S, C},
        {0x69, 0x80, 0x00, 0, 0x80, C, C, S, C},
        {0x69, 0x80, 0xFF, 1, 0x80, S, C, S, C},
        {0x69, 0x80, 0xFF, 0, 0x7F, S, S, C, C},
        {0xE9, 0x80, 0x00, 1, 0x80, S, C, S, C},
        {0xE9, 0x81, 0x01, 1, 0x80, S, C, S, C},
        {0xE9, 0x80, 0x00, 0, 0x7F, S, S, C, C},
        {0xE9, 0x7F, 0xFF, 1, 0x80, C, S, S, C},
        {0xE9, 0x7E, 0xFF, 1, 0x7F, C, C, C, C},
    };
    for (const auto& k : cases) {
        // Googletest calls SetUp once per test, so each row calls it again to start afresh. The
        // exact BusLog comparison below needs that: entries left by an earlier row would make it
        // fail.
        SetUp();
        Place(0xC000, {k.opcode, k.m});
        CPU_A = static_cast<int16_t>(k.a);
        Flag_C = k.carry ? S : C;
        Step();
        SCOPED_TRACE(OpcodeText(k.opcode) + " with A " + Hex(k.a) + ", operand " + Hex(k.m) +
                     ", carry " + (k.carry ? "set" : "clear"));
        EXPECT_HEX_EQ(CPU_A, k.result);
        EXPECT_FLAG_EQ(Flag_C, k.c);
        EXPECT_FLAG_EQ(Flag_V, k.v);
        EXPECT_FLAG_EQ(Flag_N, k.n);
        EXPECT_FLAG_EQ(Flag_Z, k.z);
        EXPECT_EQ(BusLog, (std::vector<BusAccess>{R(0xC001, k.m)}));
    }
}

// A compare sets C, Z and N as a subtraction without borrow would, then drops the difference. N is
// bit 7 of that difference, not a sign of which value is smaller: $00 - $FF wraps to $01, so N is
// clear although C reports a borrow.
TEST_F(SemanticsTest, CompareLeavesRegisterAndOverflow) {
    struct Case {
        int opcode, reg, m;
        int16_t c, z, n;
    };
    const Case cases[] = {
        {0xC9, 0x10, 0x20, C, C, S}, {0xC9, 0x20, 0x20, S, S, C}, {0xC9, 0x20, 0x10, S, C, C},
        {0xC9, 0x00, 0xFF, C, C, C}, {0xC9, 0x80, 0x00, S, C, S}, {0xE0, 0x05, 0x05, S, S, C},
        {0xE0, 0x04, 0x05, C, C, S}, {0xC0, 0xFF, 0x01, S, C, S}, {0xC0, 0x01, 0x02, C, C, S},
    };
    for (const auto& k : cases) {
        SetUp();
        Place(0xC000, {k.opcode, k.m});
        int16_t& reg = k.opcode == 0xC9 ? CPU_A : (k.opcode == 0xE0 ? CPU_X : CPU_Y);
        reg = static_cast<int16_t>(k.reg);
        // None of the differences in the table leaves the signed range, so a compare that worked
        // out V as SBC does would clear it and fail.
        Flag_V = S;
        Step();
        SCOPED_TRACE(OpcodeText(k.opcode) + " with register " + Hex(k.reg) + ", operand " +
                     Hex(k.m));
        EXPECT_HEX_EQ(reg, k.reg);
        EXPECT_FLAG_EQ(Flag_C, k.c);
        EXPECT_FLAG_EQ(Flag_Z, k.z);
        EXPECT_FLAG_EQ(Flag_N, k.n);
        EXPECT_FLAG_EQ(Flag_V, S);
    }
}

// Z comes from A AND memory, while N and V copy bits 7 and 6 of the memory byte whatever A holds.
// $0F AND $F0 is 0, so Z is set, and $F0 has both top bits, so N and V are set too.
TEST_F(SemanticsTest, BitTestsMemoryAgainstA) {
    struct Case {
        int a, m;
        int16_t z, n, v;
    };
    const Case cases[] = {{0x0F, 0xF0, S, S, S}, {0x10, 0x10, C, C, C}, {0xFF, 0x40, C, C, S}};
    for (const auto& k : cases) {
        SetUp();
        Place(0xC000, {0x24, 0x30}); // BIT $30
        CPU_Memory[0x30] = static_cast<int16_t>(k.m);
        CPU_A = static_cast<int16_t>(k.a);
        Step();
        EXPECT_HEX_EQ(CPU_A, k.a);
        EXPECT_FLAG_EQ(Flag_Z, k.z) << "A " << Hex(k.a) << ", operand " << Hex(k.m);
        EXPECT_FLAG_EQ(Flag_N, k.n) << "A " << Hex(k.a) << ", operand " << Hex(k.m);
        EXPECT_FLAG_EQ(Flag_V, k.v) << "A " << Hex(k.a) << ", operand " << Hex(k.m);
    }
}

struct ShiftCase {
    int opcode; // accumulator form
    int v, carry;
    int result;
    int16_t c, n, z;
};
// ASL and LSR ignore the incoming carry: $41 with carry set gives $82, not $83. ROL and ROR shift
// it in at the free end: ROL of $80 moves bit 7 to C and the old carry to bit 0, giving $01, and
// ROR of $02 with carry set gives $81.
const ShiftCase kShifts[] = {
    {0x0A, 0x80, 0, 0x00, S, C, S}, {0x0A, 0x41, 1, 0x82, C, S, C}, {0x4A, 0x01, 0, 0x00, S, C, S},
    {0x4A, 0x81, 1, 0x40, S, C, C}, {0x2A, 0x80, 1, 0x01, S, C, C}, {0x2A, 0x40, 0, 0x80, C, S, C},
    {0x6A, 0x01, 0, 0x00, S, C, S}, {0x6A, 0x02, 1, 0x81, C, S, C},
};

TEST_F(SemanticsTest, ShiftsAndRotatesOfA) {
    for (const auto& k : kShifts) {
        SetUp();
        Place(0xC000, {k.opcode});
        CPU_A = static_cast<int16_t>(k.v);
        Flag_C = k.carry ? S : C;
        // Step returns its target of one less the cycles spent, so a two-cycle instruction yields
        // -1.
        EXPECT_EQ(Step(), 1 - 2);
        SCOPED_TRACE(OpcodeText(k.opcode) + " with A " + Hex(k.v));
        EXPECT_HEX_EQ(CPU_A, k.result);
        EXPECT_FLAG_EQ(Flag_C, k.c);
        EXPECT_FLAG_EQ(Flag_N, k.n);
        EXPECT_FLAG_EQ(Flag_Z, k.z);
        EXPECT_TRUE(BusLog.empty());
    }
}

// The zero-page forms, four below the accumulator forms: one read, then one
// write of the result.
TEST_F(SemanticsTest, ShiftsAndRotatesOfMemoryReadOnceThenWriteOnce) {
    for (const auto& k : kShifts) {
        SetUp();
        const int zp = k.opcode - 4; // $06, $46, $26, $66
        Place(0xC000, {zp, 0x44});
        CPU_Memory[0x44] = static_cast<int16_t>(k.v);
        // No row of kShifts holds $11, so a memory form that also wrote its result to A would
        // show.
        CPU_A = 0x11;
        Flag_C = k.carry ? S : C;
        Step();
        SCOPED_TRACE(OpcodeText(zp) + " with operand " + Hex(k.v));
        EXPECT_EQ(BusLog, (std::vector<BusAccess>{R(0x44, k.v), W(0x44, k.result)}));
        EXPECT_HEX_EQ(CPU_A, 0x11);
        EXPECT_FLAG_EQ(Flag_C, k.c);
        EXPECT_FLAG_EQ(Flag_N, k.n);
        EXPECT_FLAG_EQ(Flag_Z, k.z);
    }
}

// The $F6 row checks that zero-page indexing stays in page zero: $F8 + $10 = $108 becomes $08. The
// absolute,X row simply adds, $0200 + 5 = $0205.
TEST_F(SemanticsTest, IncrementAndDecrementMemory) {
    struct Case {
        std::vector<int> code;
        int x;
        int address, before, after;
        int16_t n, z;
    };
    const Case cases[] = {
        {{0xE6, 0x10}, 0, 0x0010, 0xFF, 0x00, C, S},
        {{0xC6, 0x10}, 0, 0x0010, 0x00, 0xFF, S, C},
        {{0xF6, 0xF8}, 0x10, 0x0008, 0x7F, 0x80, S, C},
        {{0xFE, 0x00, 0x02}, 0x05, 0x0205, 0x41, 0x42, C, C},
        {{0xCE, 0x00, 0x03}, 0, 0x0300, 0x01, 0x00, C, S},
    };
    for (const auto& k : cases) {
        SetUp();
        int a = 0xC000;
        for (int b : k.code)
            CPU_Memory[a++] = static_cast<int16_t>(b);
        CPU_X = static_cast<int16_t>(k.x);
        CPU_Memory[k.address] = static_cast<int16_t>(k.before);
        Step();
        SCOPED_TRACE(OpcodeText(k.code[0]));
        EXPECT_EQ(BusLog, (std::vector<BusAccess>{R(k.address, k.before), W(k.address, k.after)}));
        EXPECT_FLAG_EQ(Flag_N, k.n);
        EXPECT_FLAG_EQ(Flag_Z, k.z);
    }
}

// The registers are int16_t variables, wider than the bytes they model, so the wrap has to be made
// explicitly: $00 - 1 must end as $FF, not -1, and $FF + 1 as $00, not $100.
TEST_F(SemanticsTest, RegisterStepsWrapWithin8Bits) {
    struct Case {
        int opcode;
        int16_t* reg;
        int before, after;
        int16_t n, z;
    };
    const Case cases[] = {
        {0xCA, &CPU_X, 0x00, 0xFF, S, C},
        {0xE8, &CPU_X, 0xFF, 0x00, C, S},
        {0x88, &CPU_Y, 0x01, 0x00, C, S},
        {0xC8, &CPU_Y, 0x7F, 0x80, S, C},
    };
    for (const auto& k : cases) {
        SetUp();
        Place(0xC000, {k.opcode});
        *k.reg = static_cast<int16_t>(k.before);
        Step();
        EXPECT_HEX_EQ(*k.reg, k.after) << OpcodeText(k.opcode) << ", " << RegisterName(k.reg);
        EXPECT_FLAG_EQ(Flag_N, k.n) << OpcodeText(k.opcode);
        EXPECT_FLAG_EQ(Flag_Z, k.z) << OpcodeText(k.opcode);
    }
}

TEST_F(SemanticsTest, LoadsSetNZStoresChangeNoFlag) {
    Place(0xC000, {0xA9, 0x00, 0xA2, 0x80, 0xA0, 0x01}); // LDA #0; LDX #$80; LDY #1
    Step();
    EXPECT_FLAG_EQ(Flag_Z, S);
    EXPECT_FLAG_EQ(Flag_N, C);
    Step();
    EXPECT_HEX_EQ(CPU_X, 0x80);
    EXPECT_FLAG_EQ(Flag_Z, C);
    EXPECT_FLAG_EQ(Flag_N, S);
    Step();
    EXPECT_HEX_EQ(CPU_Y, 1);
    EXPECT_FLAG_EQ(Flag_N, C);

    // STA $0200,Y; STX $10,Y; STY $20,X with all flags set
    SetUp();
    Place(0xC000, {0x99, 0x00, 0x02, 0x96, 0x10, 0x94, 0x20});
    // With Y = 4 and X = 3 the addresses become $0200 + 4, $10 + 4 = $14 and $20 + 3 = $23. A
    // store that set N and Z from its value would clear at least N here.
    CPU_A = 0x00, CPU_X = 0x03, CPU_Y = 0x04;
    SetFlags(0xDF);
    Step();
    Step();
    Step();
    EXPECT_EQ(BusLog, (std::vector<BusAccess>{W(0x0204, 0x00), W(0x0014, 0x03), W(0x0023, 0x04)}));
    EXPECT_STATUS_EQ(Flags(), 0xDF);
}

// The four registers differ from each other in every row, so a copy from the wrong source shows in
// the result.
TEST_F(SemanticsTest, Transfers) {
    struct Case {
        int opcode;
        int a, x, y, s;
        int16_t* to;
        int expected;
        int16_t z, n; // expected Z, N; TXS leaves them as they were (Z set, N clear)
    };
    const Case cases[] = {
        {0xAA, 0x80, 0x01, 0x02, 0xF0, &CPU_X, 0x80, C, S},
        {0xA8, 0x00, 0x01, 0x02, 0xF0, &CPU_Y, 0x00, S, C},
        {0x8A, 0x05, 0x00, 0x02, 0xF0, &CPU_A, 0x00, S, C},
        {0x98, 0x05, 0x01, 0xFE, 0xF0, &CPU_A, 0xFE, C, S},
        {0xBA, 0x05, 0x01, 0x02, 0xF0, &CPU_X, 0xF0, C, S},
        {0x9A, 0x05, 0x00, 0x02, 0xF0, &CPU_S, 0x00, S, C},
    };
    for (const auto& k : cases) {
        SetUp();
        Place(0xC000, {k.opcode});
        CPU_A = static_cast<int16_t>(k.a), CPU_X = static_cast<int16_t>(k.x);
        CPU_Y = static_cast<int16_t>(k.y), CPU_S = static_cast<int16_t>(k.s);
        Flag_Z = S, Flag_N = C;
        Step();
        EXPECT_HEX_EQ(*k.to, k.expected) << OpcodeText(k.opcode) << ", " << RegisterName(k.to);
        EXPECT_FLAG_EQ(Flag_Z, k.z) << OpcodeText(k.opcode);
        EXPECT_FLAG_EQ(Flag_N, k.n) << OpcodeText(k.opcode);
    }
}

// TXS copies X whatever its sign bit and leaves all seven flags alone, set
// or clear, where TSX and the other transfers set N and Z.
TEST_F(SemanticsTest, TransferToStackChangesNoFlag) {
    // Each X meets each starting status. X = $00 with just N set is a telling pair: a transfer
    // that set flags from the copied value would turn Z on and N off.
    for (int x : {0xFF, 0x80, 0x00, 0x7F}) {
        for (int flags : {0x00, 0xDF, 0x02, 0x80}) {
            SetUp();
            Place(0xC000, {0x9A});
            CPU_X = static_cast<int16_t>(x);
            SetFlags(flags);
            Step();
            SCOPED_TRACE("TXS with X " + Hex(x) + ", status " + StatusText(flags));
            EXPECT_HEX_EQ(CPU_S, x);
            EXPECT_HEX_EQ(CPU_X, x);
            EXPECT_STATUS_EQ(Flags(), flags);
        }
    }
}

// PHP stores the composed flags at $0100 + S and then lowers S, so from $FF the byte lands at
// $01FF. Status $FF is pushed as $DF because no flag holds bit 5.
TEST_F(SemanticsTest, PushStatusKeepsBAndIAsTheyStand) {
    struct Case {
        int flags;
        int pushed;
    };
    // bit 5 never appears; bit 4 is Flag_B as stored; bit 2 is Flag_I.
    const Case cases[] = {{0x85, 0x85}, {0xFF, 0xDF}, {0x10, 0x10}, {0x00, 0x00}};
    for (const auto& k : cases) {
        SetUp();
        Place(0xC000, {0x08});
        SetFlags(k.flags);
        Step();
        EXPECT_HEX_EQ(CPU_Memory[0x01FF], k.pushed) << "status " << StatusText(k.flags);
        EXPECT_HEX_EQ(CPU_S, 0xFE);
        EXPECT_STATUS_EQ(Flags(), k.flags & 0xDF); // PHP changes no flag
    }
}

// A pull raises S before it reads, so from $FD the first PLP takes $FF at $01FE and the second $20
// at $01FF. $20 is bit 5 alone, which no flag keeps, so all seven must clear.
TEST_F(SemanticsTest, PullStatusLoadsAllSevenFlags) {
    Place(0xC000, {0x28, 0x28});
    Place(0x01FE, {0xFF, 0x20});
    CPU_S = 0xFD;
    Step();
    // The pairs hold copies of the flags, so the array has to be built after the first Step, not
    // before it.
    const std::pair<const char*, int16_t> flags[] = {
        {"Flag_N", Flag_N}, {"Flag_V", Flag_V}, {"Flag_B", Flag_B}, {"Flag_D", Flag_D},
        {"Flag_I", Flag_I}, {"Flag_Z", Flag_Z}, {"Flag_C", Flag_C}};
    for (const auto& [name, f] : flags)
        EXPECT_FLAG_EQ(f, S) << name;
    Step();
    EXPECT_STATUS_EQ(Flags(), 0x00);
    EXPECT_HEX_EQ(CPU_S, 0xFF);
}

TEST_F(SemanticsTest, PullASetsZero) {
    Place(0xC000, {0x68});
    CPU_S = 0xFE;
    Flag_N = S;
    Step();
    EXPECT_HEX_EQ(CPU_A, 0);
    EXPECT_FLAG_EQ(Flag_Z, S);
    EXPECT_FLAG_EQ(Flag_N, C);
}

// JSR pushes the address of its own last byte, $C002, high byte first. RTS pulls it and adds one,
// giving $C003. The empty BusLog shows that operand fetches, pushes and pulls here bypass the
// logged bus.
TEST_F(SemanticsTest, CallAndReturn) {
    Place(0xC000, {0x20, 0x00, 0xD0}); // JSR $D000
    Place(0xD000, {0x60});             // RTS
    EXPECT_EQ(Step(), 1 - 6);
    EXPECT_HEX_EQ(CPU_PC, 0xD000);
    EXPECT_HEX_EQ(CPU_Memory[0x01FF], 0xC0);
    EXPECT_HEX_EQ(CPU_Memory[0x01FE], 0x02);
    EXPECT_HEX_EQ(CPU_S, 0xFD);
    EXPECT_EQ(Step(), 1 - 6);
    EXPECT_HEX_EQ(CPU_PC, 0xC003);
    EXPECT_HEX_EQ(CPU_S, 0xFF);
    EXPECT_TRUE(BusLog.empty());
}

// CPU_PC can hold more than 16 bits, so the pulled $FFFF plus one has to be cut from $10000 back
// to $0000.
TEST_F(SemanticsTest, ReturnAddressWrapsPastFFFF) {
    Place(0xC000, {0x60});
    Place(0x01FE, {0xFF, 0xFF});
    CPU_S = 0xFD;
    Step();
    EXPECT_HEX_EQ(CPU_PC, 0x0000);
}

TEST_F(SemanticsTest, BreakAndReturnFromInterrupt) {
    Place(0xC000, {0x00});
    Place(0xFFFE, {0x00, 0xD0});
    Place(0xD000, {0x40}); // RTI
    SetFlags(0x83);        // N, Z, C; I clear
    EXPECT_EQ(Step(), 1 - 7);
    EXPECT_HEX_EQ(CPU_PC, 0xD000);
    EXPECT_HEX_EQ(CPU_Memory[0x01FF], 0xC0);
    EXPECT_HEX_EQ(CPU_Memory[0x01FE], 0x01);
    EXPECT_HEX_EQ(CPU_Memory[0x01FD], 0x93); // bit 4 set, bit 2 = I before (clear)
    EXPECT_FLAG_EQ(Flag_B, S);
    EXPECT_FLAG_EQ(Flag_I, S);
    EXPECT_HEX_EQ(CPU_S, 0xFC);

    EXPECT_EQ(Step(), 1 - 6);
    EXPECT_HEX_EQ(CPU_PC, 0xC001);   // the byte after BRK, not two on
    EXPECT_STATUS_EQ(Flags(), 0x93); // B stays set: the pulled byte has bit 4
    EXPECT_HEX_EQ(CPU_S, 0xFF);
    EXPECT_TRUE(BusLog.empty());
}

TEST_F(SemanticsTest, BreakPushesInterruptDisableAsItWas) {
    Place(0xC000, {0x00});
    SetFlags(0x04);
    Step();
    EXPECT_HEX_EQ(CPU_Memory[0x01FD], 0x14);
}

// A start of $FF reads back as $DF, so each clearing instruction must give $DF less its own bit,
// such as $DE for CLC. The setting ones start from $00 and must raise one bit, and the NOP row
// must change nothing.
TEST_F(SemanticsTest, FlagInstructions) {
    struct Case {
        int opcode;
        int before, after;
    };
    const Case cases[] = {{0x18, 0xFF, 0xDE}, {0x38, 0x00, 0x01}, {0x58, 0xFF, 0xDB},
                          {0x78, 0x00, 0x04}, {0xD8, 0xFF, 0xD7}, {0xF8, 0x00, 0x08},
                          {0xB8, 0xFF, 0x9F}, {0xEA, 0xFF, 0xDF}};
    for (const auto& k : cases) {
        SetUp();
        Place(0xC000, {k.opcode});
        SetFlags(k.before);
        Step();
        EXPECT_STATUS_EQ(Flags(), k.after) << OpcodeText(k.opcode);
    }
}

// Where a branch waits for a set flag, its not-taken row sets every bit but that one, such as $FD
// for BEQ, so an instruction testing the wrong flag would branch.
TEST_F(SemanticsTest, BranchesTakenCostOneMore) {
    struct Case {
        int opcode, flags;
        bool taken;
    };
    const Case cases[] = {
        {0x10, 0x00, true}, {0x10, 0x80, false}, {0x30, 0x80, true}, {0x30, 0x7F, false},
        {0x50, 0x00, true}, {0x50, 0x40, false}, {0x70, 0x40, true}, {0x70, 0xBF, false},
        {0x90, 0x00, true}, {0x90, 0x01, false}, {0xB0, 0x01, true}, {0xB0, 0xFE, false},
        {0xD0, 0x00, true}, {0xD0, 0x02, false}, {0xF0, 0x02, true}, {0xF0, 0xFD, false},
    };
    for (const auto& k : cases) {
        SetUp();
        Place(0xC000, {k.opcode, 0x10});
        SetFlags(k.flags);
        const int result = Step();
        SCOPED_TRACE(OpcodeText(k.opcode) + " with status " + StatusText(k.flags));
        EXPECT_HEX_EQ(CPU_PC, k.taken ? 0xC012 : 0xC002);
        EXPECT_EQ(result, k.taken ? 1 - 3 : 1 - 2);
        EXPECT_HEX_EQ(BranchOffset, 0x10);
    }
}

// The offset is a signed byte counted from the address after the two-byte branch. At $0000, $80
// means -128, and 2 - 128 = -126 wraps to $FF82. At $FFFE the next address is already $10000, so
// adding 5 gives $0005.
TEST_F(SemanticsTest, BranchTargetsWrapTo16Bits) {
    struct Case {
        int at, offset, target;
    };
    const Case cases[] = {{0x0000, 0x80, 0xFF82},
                          {0xFFFE, 0x05, 0x0005},
                          {0xFFF0, 0x7F, 0x0071},
                          {0xC000, 0x80, 0xBF82},
                          {0xC000, 0x7F, 0xC081}};
    for (const auto& k : cases) {
        SetUp();
        CPU_PC = k.at;
        Place(k.at, {0xD0, k.offset}); // BNE, Z clear
        Step();
        EXPECT_HEX_EQ(CPU_PC, k.target) << "BNE at " << Hex(k.at) << ", offset " << Hex(k.offset);
    }
}

// $FE is -2, which leads from $C002 back to $C000. After nine passes the count is 27, still within
// 29, so a tenth runs and brings it to 30, for a result of -1.
TEST_F(SemanticsTest, BranchToItselfCostsThreeCyclesPerPass) {
    Place(0xC000, {0xD0, 0xFE});
    EXPECT_EQ(CPU_Run(29), 29 - 30); // ten passes
    EXPECT_HEX_EQ(CPU_PC, 0xC000);
}

} // namespace
