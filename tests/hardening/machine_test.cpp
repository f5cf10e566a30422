// Programs that push the processor and the I/O ports to the edges of their
// arrays: the top of the address space, the data port at every address, DMA
// from every page, and every key. Under the sanitizer build these are where
// an index outside an array would show.
#include <climits>
#include <string>

#include "session_fixture.h"

namespace {

void Poke(int address, std::initializer_list<int> bytes) {
    for (int b : bytes)
        CPU_Memory[address++] = static_cast<int16_t>(b);
}

// The last byte of the address space holds an opcode and the program jumps
// there; the operand bytes of the instruction lie past $FFFF (the entry at
// 65536 reads 0, and nothing is beyond it).
TEST_F(Session, InstructionsAtTheTopOfTheAddressSpace) {
    const int opcodes[] = {0xEA, 0xA9, 0xD0, 0x4C, 0x6C, 0x20, 0xAD, 0xBD, 0x8D, 0x00, 0x02};
    Emu_Load();
    for (int opcode : opcodes) {
        SCOPED_TRACE(opcode);
        std::memset(CPU_Memory, 0, sizeof CPU_Memory);
        Poke(0xC000, {0x4C, 0xFF, 0xFF});       // JMP $FFFF
        Poke(0xFFFA, {0x00, 0xC0, 0x00, 0xC0}); // NMI and reset at $C000
        Poke(0xFFFE, {0x00, opcode});           // the BRK vector's high byte is the opcode
        CPU_Reset();
        RomReady = kTrue;
        backend.messages.clear();
        Run(2);
        EXPECT_GE(CPU_PC, 0);
        EXPECT_LE(CPU_PC, 0xFFFF);
        EXPECT_EQ(CPU_Memory[0x10000], 0) << "the entry past $FFFF is never written";
        for (const auto& m : backend.messages)
            EXPECT_EQ(m.caption, kAppTitle) << m.text;

        // The disassembler reads the same bytes for the debugger.
        for (int pc = 0xFFFD; pc <= 0xFFFF; ++pc) {
            CPU_PC = pc;
            EXPECT_FALSE(CPU_Disassemble().empty());
            EXPECT_GE(CPU_PC, 0);
            EXPECT_LE(CPU_PC, 0xFFFF);
        }
    }
}

TEST_F(Session, IndirectJumpThroughFFFF) {
    Emu_Load();
    Poke(0x8000, {0x6C, 0xFF, 0xFF}); // JMP ($FFFF)
    Poke(0xFFFC, {0x00, 0x80});       // reset $8000
    Poke(0xFFFF, {0x40});             // the pointer's low byte
    Poke(0x0040, {0x4C, 0x40, 0x00}); // $0040: JMP $0040
    CPU_Reset();
    CPU_Cycles = 0;
    CPU_Run(1);
    // The high byte comes from the entry at 65536, which reads 0.
    EXPECT_EQ(CPU_PC, 0x0040);
    RomReady = kTrue;
    EXPECT_TRUE(Run(2));
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(CPU_PC, 0x0040);
}

// $2006 pairs up to $FFFF, then long $2007 runs in both steps: every access
// stays inside video memory, stores byte values only, and touches nothing else.
TEST_F(Session, DataPortAtEveryAddress) {
    for (int i = 0; i < 0x10000; ++i)
        CPU_Memory[i] = static_cast<int16_t>((i * 7 + i / 256) & 0xFF);
    for (int i = 0; i < 256; ++i)
        SPR_RAM[i] = static_cast<int16_t>(255 - i);
    const std::vector<int16_t> cpu(&CPU_Memory[0x2000], &CPU_Memory[0x10001]);
    const std::vector<int16_t> sprites(std::begin(SPR_RAM), std::end(SPR_RAM));

    const int highs[] = {0x00, 0x1F, 0x20, 0x3E, 0x3F, 0x40, 0x7F, 0x80, 0xBF, 0xC0, 0xFE, 0xFF};
    const int lows[] = {0x00, 0xE0, 0xFF};
    for (int ctrl : {0x00, 0x04}) {
        NES_Write(0x2000, static_cast<int16_t>(ctrl));
        for (int hi : highs)
            for (int lo : lows) {
                NES_Write(0x2006, static_cast<int16_t>(hi));
                NES_Write(0x2006, static_cast<int16_t>(lo));
                ASSERT_EQ(VRAM_Addr, hi * 256 + lo);
                for (int n = 0; n < 600; ++n)
                    NES_Write(0x2007, static_cast<int16_t>(n & 0xFF));
                NES_Write(0x2006, static_cast<int16_t>(hi));
                NES_Write(0x2006, static_cast<int16_t>(lo));
                for (int n = 0; n < 600; ++n) {
                    const int16_t v = NES_Read(0x2007);
                    ASSERT_GE(v, 0);
                    ASSERT_LE(v, 255);
                }
            }
    }
    for (int16_t e : PPU_Memory)
        ASSERT_TRUE(e >= 0 && e <= 255) << e;
    EXPECT_EQ(std::vector<int16_t>(&CPU_Memory[0x2000], &CPU_Memory[0x10001]), cpu);
    EXPECT_EQ(std::vector<int16_t>(std::begin(SPR_RAM), std::end(SPR_RAM)), sprites);
}

// Reads do not fold the address, so a program that only reads the data port
// drives it towards the end of the 32-bit range; it must go on working there.
TEST_F(Session, DataPortReadsPastTheIntegerRange) {
    NES_Write(0x2000, 0x04); // step 32
    VRAM_Addr = INT32_MAX - 100;
    VRAM_ReadSkip = 0;
    for (int n = 0; n < 20; ++n) {
        const int16_t v = NES_Read(0x2007);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 255);
    }
    for (int n = 0; n < 20; ++n)
        NES_Write(0x2007, 0x2A);
    for (int16_t e : PPU_Memory)
        ASSERT_TRUE(e == 0 || e == 0x2A) << e;
}

TEST_F(Session, SpriteDmaFromEveryPage) {
    for (int i = 0; i < 0x10000; ++i)
        CPU_Memory[i] = static_cast<int16_t>((i * 7 + i / 256) & 0xFF);
    for (int page = 0; page < 256; ++page) {
        CPU_Cycles = 0;
        NES_Write(0x4014, static_cast<int16_t>(page));
        EXPECT_EQ(CPU_Cycles, 513) << page;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(SPR_RAM[i], CPU_Memory[page * 256 + i]) << page << " " << i;
    }
    EXPECT_EQ(CPU_Memory[0x10000], 0);
}

// Every key code in every modifier state: only the eight joypad keys move
// buttons, only + and - move the frame skip, and it stays within 0 to 25.
TEST_F(Session, EveryKey) {
    Emu_Load();
    for (int code = -32768; code <= 32767; ++code) {
        for (int16_t shift : {0, 1, 2, 4, 7, -1}) {
            Emu_KeyDown(static_cast<int16_t>(code), shift);
            Emu_KeyUp(static_cast<int16_t>(code), shift);
        }
        ASSERT_EQ(Pad_Buttons, 0) << code;
        Emu_KeyPress(static_cast<int16_t>(code));
        ASSERT_GE(FrameSkip, 0);
        ASSERT_LE(FrameSkip, 25);
    }
    for (int n = 0; n < 40; ++n)
        Emu_KeyPress('+');
    EXPECT_EQ(FrameSkip, 25);
    EXPECT_EQ(Ini_Read("General", "frameskip"), "25");
    for (int n = 0; n < 40; ++n)
        Emu_KeyPress('-');
    EXPECT_EQ(FrameSkip, 0);
    EXPECT_TRUE(backend.messages.empty());
}

} // namespace
