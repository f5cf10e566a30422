// NES_Read / NES_Write: work RAM and its mirrors, the picture-unit registers,
// the data port with its palette rules, sprite memory, DMA and the joypad.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cpu/cpu.h"
#include "platform/headless.h"
#include "ppu/io.h"
#include "ppu/tilecache.h"

namespace {

class IoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetBackend(&backend);
        std::fill(std::begin(CPU_Memory), std::end(CPU_Memory), 0);
        std::fill(std::begin(PPU_Memory), std::end(PPU_Memory), 0);
        std::fill(std::begin(SPR_RAM), std::end(SPR_RAM), 0);
        PPU_Ctrl1 = PPU_Ctrl2 = PPU_Status = 0;
        SPR_Addr = 0;
        VRAM_Addr = 0;
        VRAM_ReadSkip = 0;
        Pad_Buttons = 0;
        Pad_Shift = 0;
        CPU_Cycles = 0;
    }
    void TearDown() override { SetBackend(nullptr); }

    static void SetAddress(int hi, int lo) {
        NES_Write(0x2006, static_cast<int16_t>(hi));
        NES_Write(0x2006, static_cast<int16_t>(lo));
    }
    static void WriteData(int v) { NES_Write(0x2007, static_cast<int16_t>(v)); }
    static int ReadData() { return NES_Read(0x2007); }

    HeadlessBackend backend;
};

TEST_F(IoTest, WorkRamIsMirroredFourTimes) {
    NES_Write(0x0801, 0x3C);
    EXPECT_EQ(CPU_Memory[0x0001], 0x3C);
    EXPECT_EQ(CPU_Memory[0x0801], 0); // the mirror itself is not stored
    for (int a : {0x0001, 0x0801, 0x1001, 0x1801})
        EXPECT_EQ(NES_Read(a), 0x3C) << a;
    NES_Write(0x1FFF, 0x99);
    EXPECT_EQ(CPU_Memory[0x07FF], 0x99);
}

TEST_F(IoTest, ReadsOutsideTheMapAreZeroAndCartridgeSpaceIsMemory) {
    struct Case {
        int32_t address;
        int expected; // CPU_Memory holds (address & $FF) | 1 wherever it can
    };
    const Case cases[] = {
        {0x4000, 0},    {0x4013, 0},    {0x4015, 0},    {0x4017, 0},    {0x4018, 0},
        {0x4500, 0},    {0x4FFF, 0},    {0x5000, 0x01}, {0x6000, 0x01}, {0x7FFF, 0xFF},
        {0x8000, 0x01}, {0xC0A2, 0xA3}, {0xFFFF, 0xFF}, {0x10000, 0},   {0x7FFFFFFF, 0},
        {-1, 0},        {-0x10000, 0},
    };
    for (int a = 0x2000; a <= 0xFFFF; ++a)
        CPU_Memory[a] = static_cast<int16_t>((a & 0xFF) | 1);
    for (const auto& k : cases)
        EXPECT_EQ(NES_Read(k.address), k.expected) << std::hex << k.address;
}

TEST_F(IoTest, WritesOutsideWorkRamAndRegistersChangeNoMemory) {
    for (int a = 0; a <= 0xFFFF; ++a)
        CPU_Memory[a] = static_cast<int16_t>(a & 0xFF);
    std::vector<int16_t> before(std::begin(CPU_Memory), std::end(CPU_Memory));
    for (int32_t a : {0x4000, 0x4013, 0x4015, 0x4017, 0x4018, 0x4500, 0x5000, 0x6000, 0x8000,
                      0xFFFF, 0x10000, 0x7FFFFFFF, -1, -0x8000})
        NES_Write(a, 0x77);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(CPU_Memory)));
    EXPECT_EQ(CPU_Memory[kMemorySize - 1], 0);
    EXPECT_EQ(Pad_Shift, 0);
    EXPECT_EQ(CPU_Cycles, 0);
}

// Wider values than a byte, from code other than the processor, are cut to
// their low byte, so no entry and no index leaves its range.
TEST_F(IoTest, ValuesAreReducedToTheirLowByte) {
    NES_Write(0x0010, 0x1FF);
    EXPECT_EQ(CPU_Memory[0x0010], 0xFF);
    NES_Write(0x2003, 0x7FFF);
    EXPECT_EQ(SPR_Addr, 0xFF);
    NES_Write(0x2004, -1);
    EXPECT_EQ(SPR_RAM[255], 0xFF);
    SetAddress(0x3F, 0x105);
    EXPECT_EQ(VRAM_Addr, 0x3F05);
    WriteData(0x1234);
    EXPECT_EQ(PPU_Memory[0x3F05], 0x34);
    NES_Write(0x2000, 0x184);
    EXPECT_EQ(PPU_Ctrl1, 0x84);
    CPU_Memory[0xFF00] = 0x66;
    NES_Write(0x4014, 0x7FFF); // page $FF, the last one
    EXPECT_EQ(SPR_RAM[0], 0x66);
}

TEST_F(IoTest, RegistersRepeatEveryEightBytes) {
    NES_Write(0x2009, 0x18);
    EXPECT_EQ(PPU_Ctrl2, 0x18);
    NES_Write(0x3FF8, 0x80);
    EXPECT_EQ(PPU_Ctrl1, 0x80);
    // $2000, $2001, $2003, $2005 and $2006 read 0; $2002 ignores writes.
    PPU_Status = 0x80;
    NES_Write(0x200A, 0x00);
    EXPECT_EQ(PPU_Status, 0x80);
    for (int a : {0x2000, 0x2001, 0x2003, 0x2005, 0x2006, 0x3FFE})
        EXPECT_EQ(NES_Read(a), 0) << a;
    EXPECT_EQ(PPU_Ctrl1, 0x80);
}

TEST_F(IoTest, StatusReadClearsVerticalBlankAndSpriteZero) {
    PPU_Status = 0xC5;
    EXPECT_EQ(NES_Read(0x2002), 0xC5);
    EXPECT_EQ(NES_Read(0x200A), 0x05);
    EXPECT_EQ(PPU_Status, 0x05);
}

TEST_F(IoTest, AddressRegisterShiftsTheLowByteUp) {
    VRAM_Addr = 0x23C0;
    NES_Write(0x2006, 0x05);
    EXPECT_EQ(VRAM_Addr, 0xC005);
    SetAddress(0x20, 0x00);
    EXPECT_EQ(VRAM_Addr, 0x2000);
    EXPECT_EQ(VRAM_ReadSkip, -1);
}

TEST_F(IoTest, FirstDataReadAfterAnAddressIsSkipped) {
    PPU_Memory[0x2000] = 0x11;
    PPU_Memory[0x2001] = 0x22;
    PPU_Memory[0x2020] = 0x33;
    SetAddress(0x20, 0x00);
    EXPECT_EQ(ReadData(), 0);
    EXPECT_EQ(VRAM_Addr, 0x2000);
    EXPECT_EQ(ReadData(), 0x11);
    EXPECT_EQ(ReadData(), 0x22);

    SetAddress(0x20, 0x00);
    WriteData(0x11); // a write leaves the skip pending
    EXPECT_EQ(VRAM_ReadSkip, -1);
    PPU_Ctrl1 = 0x04;
    EXPECT_EQ(ReadData(), 0);
    EXPECT_EQ(VRAM_Addr, 0x2001);
    SetAddress(0x20, 0x00);
    ReadData();
    EXPECT_EQ(ReadData(), 0x11);
    EXPECT_EQ(ReadData(), 0x33); // step of 32
    EXPECT_EQ(VRAM_Addr, 0x2040);
}

TEST_F(IoTest, DataWritesAdvanceByOneOrThirtyTwo) {
    SetAddress(0x21, 0x00);
    WriteData(1);
    WriteData(2);
    PPU_Ctrl1 = 0x04;
    WriteData(3);
    WriteData(4);
    EXPECT_EQ(PPU_Memory[0x2100], 1);
    EXPECT_EQ(PPU_Memory[0x2101], 2);
    EXPECT_EQ(PPU_Memory[0x2102], 3);
    EXPECT_EQ(PPU_Memory[0x2122], 4);
    EXPECT_EQ(VRAM_Addr, 0x2142);
}

// Addresses of $4000 and more land where the 16 KB space repeats; VRAM_Addr
// keeps its own arithmetic (the write path folds at $8000, the read path not).
TEST_F(IoTest, DataPortAddressesFoldIntoTheVideoMemory) {
    SetAddress(0xFF, 0xFF);
    WriteData(0xAB);
    EXPECT_EQ(PPU_Memory[0x3FFF], 0xAB);
    EXPECT_EQ(VRAM_Addr, 0x8000); // $10000 minus $8000
    WriteData(0xCD);
    EXPECT_EQ(PPU_Memory[0x0000], 0xCD);
    EXPECT_EQ(VRAM_Addr, 0x0001);

    SetAddress(0x7F, 0xFF);
    WriteData(0x5E);
    EXPECT_EQ(PPU_Memory[0x3FFF], 0x5E);
    EXPECT_EQ(VRAM_Addr, 0x0000);

    PPU_Memory[0x1234] = 0x42;
    SetAddress(0xD2, 0x34);
    ReadData();
    EXPECT_EQ(ReadData(), 0x42);
    EXPECT_EQ(VRAM_Addr, 0xD235);

    SetAddress(0xFF, 0xFF);
    ReadData();
    EXPECT_EQ(ReadData(), 0x5E);
    EXPECT_EQ(VRAM_Addr, 0x10000);
    EXPECT_EQ(ReadData(), 0xCD); // index $0000
}

TEST_F(IoTest, FoldedPaletteWritesKeepThePaletteRules) {
    SetAddress(0x7F, 0x10);
    WriteData(0x2A);
    for (int a : {0x3F00, 0x3F04, 0x3F08, 0x3F0C, 0x3F10, 0x3F14, 0x3F18, 0x3F1C})
        EXPECT_EQ(PPU_Memory[a], 0x2A) << std::hex << a;
    EXPECT_EQ(PPU_Memory[0x3F30], 0x2A);

    const uint64_t before = Pat[0].Generation();
    SetAddress(0xBF, 0x03);
    WriteData(0x16);
    EXPECT_EQ(PPU_Memory[0x3F03], 0x16);
    EXPECT_NE(Pat[0].Generation(), before);
}

struct PaletteCase {
    const char* name;
    int address, value;
    std::vector<std::pair<int, int>> expected; // (entry, value) afterwards
};

class PaletteTest : public IoTest, public ::testing::WithParamInterface<PaletteCase> {};

void PrintTo(const PaletteCase& k, std::ostream* os) {
    *os << k.name;
}

// Every case starts with $3F10 = $0F, $3F20 = $05 and $3F25 = $07.
TEST_P(PaletteTest, GroupRuleAndCopies) {
    const PaletteCase& k = GetParam();
    PPU_Memory[0x3F10] = 0x0F;
    PPU_Memory[0x3F20] = 0x05;
    PPU_Memory[0x3F25] = 0x07;
    SetAddress(k.address >> 8, k.address & 0xFF);
    WriteData(k.value);
    for (auto [entry, v] : k.expected)
        EXPECT_EQ(PPU_Memory[entry], v) << std::hex << entry;
}

const PaletteCase kPalette[] = {
    // The background transparent entries are overruled by $3F10.
    {"BackgroundTransparent",
     0x3F00,
     0x21,
     {{0x3F00, 0x0F},
      {0x3F04, 0x0F},
      {0x3F08, 0x0F},
      {0x3F0C, 0x0F},
      {0x3F20, 0x0F},
      {0x3F10, 0x0F},
      {0x3F24, 0x00}}},
    {"BackgroundTransparentSecond", 0x3F08, 0x21, {{0x3F00, 0x0F}, {0x3F08, 0x0F}, {0x3F28, 0x0F}}},
    // A sprite transparent entry sets all eight; only its own copies follow.
    {"SpriteTransparent",
     0x3F10,
     0x2A,
     {{0x3F00, 0x2A},
      {0x3F04, 0x2A},
      {0x3F08, 0x2A},
      {0x3F0C, 0x2A},
      {0x3F10, 0x2A},
      {0x3F14, 0x2A},
      {0x3F18, 0x2A},
      {0x3F1C, 0x2A},
      {0x3F30, 0x2A},
      {0x3FF0, 0x2A},
      {0x3F20, 0x05},
      {0x3F34, 0x00}}},
    {"SpriteTransparentLast", 0x3F1C, 0x30, {{0x3F00, 0x30}, {0x3F10, 0x30}, {0x3F3C, 0x30}}},
    {"OrdinaryEntry",
     0x3F05,
     0x19,
     {{0x3F05, 0x19},
      {0x3F25, 0x19},
      {0x3F45, 0x19},
      {0x3F65, 0x19},
      {0x3F85, 0x19},
      {0x3FA5, 0x19},
      {0x3FC5, 0x19},
      {0x3FE5, 0x19},
      {0x3F00, 0x00}}},
    {"LastSpriteEntry", 0x3F1F, 0x3D, {{0x3F1F, 0x3D}, {0x3FFF, 0x3D}}},
    // A write at a copy changes only that entry.
    {"CopyEntry", 0x3F25, 0x11, {{0x3F25, 0x11}, {0x3F05, 0x00}, {0x3F45, 0x00}}},
    {"CopyOfTransparent", 0x3F20, 0x11, {{0x3F20, 0x11}, {0x3F00, 0x00}, {0x3F10, 0x0F}}},
};

INSTANTIATE_TEST_SUITE_P(Palette, PaletteTest, ::testing::ValuesIn(kPalette),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IoTest, TileCacheIsRebuiltOnlyAtTheLastColourOfTheFirstGroups) {
    struct Case {
        int address;
        bool rebuilds;
    };
    const Case cases[] = {{0x3F03, true},  {0x3F13, true},  {0x3F01, false}, {0x3F02, false},
                          {0x3F07, false}, {0x3F23, false}, {0x3F33, false}, {0x1F03, false}};
    for (const auto& k : cases) {
        const uint64_t before = Pat[0].Generation();
        const int pumps = backend.pumps;
        SetAddress(k.address >> 8, k.address & 0xFF);
        WriteData(0x16);
        EXPECT_EQ(Pat[0].Generation() != before, k.rebuilds) << std::hex << k.address;
        EXPECT_EQ(backend.pumps != pumps, k.rebuilds) << std::hex << k.address;
    }
}

TEST_F(IoTest, RebuildSeesTheNewColour) {
    // Tile 0 of pattern table 0, row 0: all pixels colour 3.
    PPU_Memory[0x0000] = 0xFF;
    PPU_Memory[0x0008] = 0xFF;
    SetAddress(0x3F, 0x13);
    WriteData(0x16);
    EXPECT_EQ(Pat[0].Pixel(0, 0), PPU_Colour(0x16));
    SetAddress(0x3F, 0x13);
    WriteData(0x2A);
    EXPECT_EQ(Pat[0].Pixel(7, 0), PPU_Colour(0x2A));
}

TEST_F(IoTest, SpriteAddressSaturatesAt255) {
    NES_Write(0x2003, 0);
    for (int i = 0; i < 256; ++i)
        NES_Write(0x2004, static_cast<int16_t>(i));
    EXPECT_EQ(SPR_Addr, 255);
    NES_Write(0x2004, 0xAA);
    NES_Write(0x2004, 0xBB);
    EXPECT_EQ(SPR_RAM[255], 0xBB);
    EXPECT_EQ(SPR_RAM[0], 0);
    EXPECT_EQ(SPR_RAM[254], 254);
    EXPECT_EQ(SPR_Addr, 255);

    NES_Write(0x2003, 253);
    EXPECT_EQ(NES_Read(0x2004), 253);
    EXPECT_EQ(NES_Read(0x2004), 254);
    EXPECT_EQ(NES_Read(0x2004), 0xBB);
    EXPECT_EQ(NES_Read(0x2004), 0xBB);
    EXPECT_EQ(SPR_Addr, 255);

    SPR_Addr = 1000; // set out of range by other code: still inside SPR_RAM
    NES_Write(0x2004, 0x12);
    EXPECT_EQ(SPR_RAM[255], 0x12);
}

TEST_F(IoTest, SpriteDmaCopiesAPageAndCosts513Cycles) {
    for (int i = 0; i < 256; ++i)
        CPU_Memory[0x0200 + i] = static_cast<int16_t>(255 - i);
    CPU_Cycles = 10;
    NES_Write(0x4014, 0x02);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(SPR_RAM[i], 255 - i) << i;
    EXPECT_EQ(CPU_Cycles, 523);

    // The source is CPU_Memory itself: a page in the mirror range is not folded.
    CPU_Memory[0x0800] = 0x44;
    CPU_Memory[0x0000] = 0x55;
    NES_Write(0x4014, 0x08);
    EXPECT_EQ(SPR_RAM[0], 0x44);
    EXPECT_EQ(CPU_Cycles, 1036);
}

TEST_F(IoTest, JoypadReportsEightButtonsThenSixtyFour) {
    Pad_Buttons = 0x08 | 0x80; // Start and Right
    NES_Write(0x4016, 1);
    NES_Write(0x4016, 0);
    const int expected[] = {64, 64, 64, 65, 64, 64, 64, 65, 64, 64};
    for (int e : expected)
        EXPECT_EQ(NES_Read(0x4016), e);
    EXPECT_EQ(Pad_Shift, 512);
    for (int i = 0; i < 100; ++i)
        NES_Read(0x4016);
    EXPECT_EQ(Pad_Shift, 512);

    Pad_Buttons = 0xFF;
    NES_Write(0x4016, 0x55); // any value strobes
    EXPECT_EQ(Pad_Shift, 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(NES_Read(0x4016), 65) << i;
    EXPECT_EQ(NES_Read(0x4016), 64);
}

TEST_F(IoTest, JoypadBeforeAnyStrobeReadsSixtyFour) {
    Pad_Buttons = 0xFF;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(NES_Read(0x4016), 64);
    EXPECT_EQ(Pad_Shift, 0);
}

// The processor on the real memory map.
class IoRunTest : public IoTest {
  protected:
    void SetUp() override {
        IoTest::SetUp();
        CPU_BuildOpcodeTable();
        CPU_PC = 0xC000;
        CPU_S = 0xFF;
        CPU_A = CPU_X = CPU_Y = 0;
        CPU_DecomposeStatus(0);
    }
    static void Place(int address, std::initializer_list<int> bytes) {
        for (int b : bytes)
            CPU_Memory[address++] = static_cast<int16_t>(b);
    }
};

// 342 NOPs (684 cycles), LDA #$02 (687), then STA $4014 starts at 687 <= 688
// and ends the band at 691 + 513.
TEST_F(IoRunTest, DmaAtTheEndOfABandDeepensTheOverrun) {
    std::fill(CPU_Memory + 0xC000, CPU_Memory + 0xC000 + 342, 0xEA);
    Place(0xC000 + 342, {0xA9, 0x02, 0x8D, 0x14, 0x40, 0xEA});
    EXPECT_EQ(CPU_Run(688), 688 - 691 - 513);
    EXPECT_EQ(CPU_PC, 0xC000 + 342 + 5);
}

// A rebuild lets window events run inside NES_Write; what a command does
// there to CPU_PC and CPU_Cycles holds when the instruction loop goes on.
TEST_F(IoRunTest, EventsInsideAPaletteWriteSteerTheRunningLoop) {
    Place(0xC000, {0xA9, 0x16, 0x8D, 0x07, 0x20, 0xE8}); // LDA #$16; STA $2007; INX
    Place(0xD000, {0xC8});                               // INY
    Place(0xFFFC, {0x00, 0xD0});
    VRAM_Addr = 0x3F03;
    backend.queue.push_back([] {
        CPU_Reset();
        CPU_Cycles = static_cast<int16_t>(CPU_Cycles + 1000);
    });
    EXPECT_EQ(CPU_Run(688), 688 - (3 + 4 + 1000));
    EXPECT_EQ(CPU_PC, 0xD000);
    EXPECT_EQ(PPU_Memory[0x3F03], 0x16);
    CPU_Run(1);
    EXPECT_EQ(CPU_Y, 1);
    EXPECT_EQ(CPU_X, 0);
}

// Operand and pointer bytes are raw CPU_Memory entries: a JMP through a
// pointer at $2002 neither reads nor clears the status register.
TEST_F(IoRunTest, PointerFetchesBypassTheRegisters) {
    Place(0xC000, {0x6C, 0x02, 0x20});
    Place(0x2002, {0x34, 0x12});
    PPU_Status = 0x80;
    CPU_Run(1);
    EXPECT_EQ(CPU_PC, 0x1234);
    EXPECT_EQ(PPU_Status, 0x80);
}

TEST_F(IoRunTest, DataOperandsGoThroughTheMap) {
    // LDA $2002; STA $0801; LDX #$07 (from ROM); STX $2000; LDA $0001
    Place(0xC000, {0xAD, 0x02, 0x20, 0x8D, 0x01, 0x08, 0xA2, 0x07, 0x8E, 0x00, 0x20, 0xA5, 0x01});
    PPU_Status = 0xC0;
    for (int i = 0; i < 5; ++i)
        CPU_Run(1);
    EXPECT_EQ(PPU_Status, 0x00);
    EXPECT_EQ(CPU_Memory[0x0001], 0xC0);
    EXPECT_EQ(CPU_Memory[0x0801], 0);
    EXPECT_EQ(PPU_Ctrl1, 0x07);
    EXPECT_EQ(CPU_A, 0xC0);
}

} // namespace

namespace {

// Random programs on the real map reach every register, DMA, the data port
// and the joypad; the state they leave stays in range and every index stays
// inside its array (the sanitizer build checks the second half).
TEST_F(IoRunTest, RandomProgramsKeepTheMapStateInRange) {
    backend.endHook = [] { throw ProgramEnded{}; };
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 24);
    };
    for (int round = 0; round < 200; ++round) {
        // Code in work RAM and ROM, mostly stores and loads aimed at $2000-$401F.
        for (int a = 0; a <= 0xFFFF; ++a)
            CPU_Memory[a] = static_cast<int16_t>(next());
        for (int a = 0x8000; a <= 0xFFFF; a += 3) {
            const int ops[] = {0x8D, 0xAD, 0xEE, 0x4E, 0x9D, 0xBD};
            CPU_Memory[a] = static_cast<int16_t>(ops[next() % 6]);
            CPU_Memory[a + 1] = static_cast<int16_t>(next());
            if (a + 2 <= 0xFFFF) CPU_Memory[a + 2] = static_cast<int16_t>(0x20 + (next() & 0x20));
        }
        CPU_PC = 0x8000 + 3 * (next() % 100);
        VRAM_Addr = next() * 256 + next();
        CPU_DecomposeStatus(0);
        try {
            CPU_Run(688);
        } catch (const ProgramEnded&) {
        }
        SCOPED_TRACE(round);
        ASSERT_GE(SPR_Addr, 0);
        ASSERT_LE(SPR_Addr, 255);
        ASSERT_GE(Pad_Shift, 0);
        ASSERT_LE(Pad_Shift, 512);
        ASSERT_EQ(CPU_Memory[kMemorySize - 1], 0);
        for (int16_t v : PPU_Memory)
            ASSERT_TRUE(v >= 0 && v <= 0xFF);
        for (int16_t v : SPR_RAM)
            ASSERT_TRUE(v >= 0 && v <= 0xFF);
    }
}

} // namespace
