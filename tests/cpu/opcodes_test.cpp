/*
 * Checks the opcode table that the executor indexes with each fetched byte to get an instruction's
 * addressing mode and cycle cost. Hand-picked entries are compared literally. Sweeps over all 256
 * cells then test the general rules, and the regular bit patterns of the opcodes are used to
 * derive what whole groups must hold. The last test damages the table and rebuilds it, so it also
 * covers building over existing contents.
 */
#include <cctype>
#include <cstring>

#include "tests/cpu/flat_bus.h"

namespace {

using OpcodeTableTest = CpuTest;

TEST_F(OpcodeTableTest, Entries) {
    struct Case {
        int opcode;
        const char* mnemonic;
        int mode, cycles;
    };
    // Unlisted opcodes carry "---", AM_NONE and zero cycles. $83 is listed on purpose as a store
    // with a relative operand.
    const Case cases[] = {
        {0x02, "---", AM_NONE, 0}, {0xFF, "---", AM_NONE, 0}, {0x80, "---", AM_NONE, 0},
        {0x83, "STA", AM_REL, 4},  {0x6C, "JMP", AM_IND, 5},  {0x4C, "JMP", AM_ABS, 3},
        {0x00, "BRK", AM_IMPL, 7}, {0xA9, "LDA", AM_IMM, 3},  {0x85, "STA", AM_ZP, 2},
        {0x0A, "ASL", AM_IMPL, 2}, {0x91, "STA", AM_INDY, 6}, {0xB6, "LDX", AM_ZPY, 4},
        {0xBE, "LDX", AM_ABSY, 4}, {0x96, "STX", AM_ZPY, 4},  {0x20, "JSR", AM_ABS, 6},
        {0xFE, "INC", AM_ABSX, 7}, {0x61, "ADC", AM_INDX, 6}, {0x9D, "STA", AM_ABSX, 5},
    };
    for (const auto& k : cases) {
        const OpcodeEntry& e = OpcodeTable[k.opcode];
        SCOPED_TRACE("opcode " + cpucheck::Hex(k.opcode));
        EXPECT_STREQ(e.Mnemonic, k.mnemonic);
        EXPECT_MODE_EQ(e.AddrMode, k.mode);
        EXPECT_EQ(e.Cycles, k.cycles);
    }
}

TEST_F(OpcodeTableTest, ListedEntriesAreWellFormedAndCostAtLeastTwo) {
    int listed = 0;
    for (int op = 0; op < 256; ++op) {
        const OpcodeEntry& e = OpcodeTable[op];
        SCOPED_TRACE("opcode " + cpucheck::Hex(op));
        ASSERT_EQ(std::strlen(e.Mnemonic), 3u);
        // An unlisted cell must be blank in all three fields; the checks further down apply to
        // listed ones only.
        if (e.AddrMode == AM_NONE) {
            EXPECT_STREQ(e.Mnemonic, "---");
            EXPECT_EQ(e.Cycles, 0);
            continue;
        }
        ++listed;
        EXPECT_GE(e.AddrMode, 1);
        EXPECT_LE(e.AddrMode, 12);
        // The run loop stops only when the summed cycles pass its target, so a free instruction
        // such as a zero-cost JMP * would spin forever.
        EXPECT_GE(e.Cycles, 2);
        for (char ch : std::string(e.Mnemonic))
            EXPECT_TRUE(std::isupper(ch));
    }
    // The 151 documented 6502 opcodes plus $83.
    EXPECT_EQ(listed, 152);
}

// The timing of this machine, not the data sheets'.
TEST_F(OpcodeTableTest, ImmediateFormsCostThreeAndZeroPageStoresTwo) {
    for (int op : {0x09, 0x29, 0x49, 0x69, 0xA0, 0xA2, 0xA9, 0xC0, 0xC9, 0xE0, 0xE9}) {
        EXPECT_MODE_EQ(OpcodeTable[op].AddrMode, AM_IMM) << "opcode " << cpucheck::Hex(op);
        EXPECT_EQ(OpcodeTable[op].Cycles, 3) << "opcode " << cpucheck::Hex(op);
    }
    for (int op : {0x84, 0x85, 0x86})
        EXPECT_EQ(OpcodeTable[op].Cycles, 2) << "opcode " << cpucheck::Hex(op);
    // Counting over the whole table shows that no opcode outside the list above is immediate.
    int immediates = 0;
    for (const OpcodeEntry& e : OpcodeTable)
        immediates += e.AddrMode == AM_IMM;
    EXPECT_EQ(immediates, 11);
}

// The eight arithmetic and logic instructions share one opcode layout:
// mnemonic in bits 7-5, mode in bits 4-2, bits 1-0 = 01. Checking the table
// against that layout catches a transposed cell.
TEST_F(OpcodeTableTest, GroupOneFollowsTheOpcodeLayout) {
    const char* names[8] = {"ORA", "AND", "EOR", "ADC", "STA", "LDA", "CMP", "SBC"};
    const int modes[8] = {AM_INDX, AM_ZP, AM_IMM, AM_ABS, AM_INDY, AM_ZPX, AM_ABSY, AM_ABSX};
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            // For example a = 5, b = 2 gives $A0 | $08 | $01 = $A9, LDA immediate.
            const int op = a << 5 | b << 2 | 1;
            if (op == 0x89) continue; // STA #imm does not exist
            SCOPED_TRACE("opcode " + cpucheck::Hex(op));
            EXPECT_STREQ(OpcodeTable[op].Mnemonic, names[a]);
            EXPECT_MODE_EQ(OpcodeTable[op].AddrMode, modes[b]);
        }
    }
    // The cell skipped in the loop must be unlisted.
    EXPECT_MODE_EQ(OpcodeTable[0x89].AddrMode, AM_NONE);
}

TEST_F(OpcodeTableTest, BranchesAreTheRelativeOpcodesX0) {
    const char* names[8] = {"BPL", "BMI", "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ"};
    for (int k = 0; k < 8; ++k) {
        // k = 6 gives $C0 | $10 = $D0, BNE.
        const int op = k << 5 | 0x10;
        SCOPED_TRACE("opcode " + cpucheck::Hex(op));
        EXPECT_STREQ(OpcodeTable[op].Mnemonic, names[k]);
        EXPECT_MODE_EQ(OpcodeTable[op].AddrMode, AM_REL);
        EXPECT_EQ(OpcodeTable[op].Cycles, 2);
    }
}

TEST_F(OpcodeTableTest, BuildingAgainRestoresTheSameTable) {
    OpcodeEntry before[256];
    std::memcpy(before, OpcodeTable, sizeof before);
    // One listed and one unlisted cell are spoiled, so a rebuild that filled in only the listed
    // opcodes would leave $02 wrong and fail.
    OpcodeTable[0xA9] = {"XYZ", 1, 99};
    OpcodeTable[0x02] = {"NOP", 9, 2};
    CPU_BuildOpcodeTable();
    EXPECT_EQ(std::memcmp(before, OpcodeTable, sizeof before), 0);
}

} // namespace
