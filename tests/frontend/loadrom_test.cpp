/*
 * Feeds made-up iNES images to Emu_LoadROM and compares the machine and the main window before and
 * after. The fixture fills processor and video memory with fixed patterns, so a byte written
 * outside the expected banks shows up. A successful load must place the banks, reset the
 * processor, enable Start and ask for focus; a failed one must show one box and leave memory,
 * menus and readiness alone. Memory, flags and window are globals shared by the rows of a test, so
 * Fresh has to run before each row.
 */
#include "frontend/loadrom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "cartridge/ines.h"
#include "cpu/cpu.h"
#include "frontend/mainwindow.h"
#include "frontend/run_flags.h"
#include "platform/headless.h"
#include "ppu/io.h"
#include "tests/cartridge/image_files.h"

namespace {

using CpuMemory = std::array<int16_t, kMemorySize>;
using PpuMemory = std::array<int16_t, kPPUMemorySize>;

// The icons are separate pictures, so two could show at once; "several" makes that fail a
// comparison with any single name.
const char* ShownIcon() {
    const std::pair<const char*, const Picture*> icons[] = {{"imgload", &Emu.imgload},
                                                            {"imgstop", &Emu.imgstop},
                                                            {"imgpause", &Emu.imgpause},
                                                            {"imgplay", &Emu.imgplay}};
    const char* shown = "none";
    int count = 0;
    for (auto& [name, pic] : icons)
        if (pic->Visible()) {
            shown = name;
            ++count;
        }
    return count > 1 ? "several" : shown;
}

struct MenuState {
    bool startOn, pauseOn, pauseChecked, resetOn;
    static MenuState Now() {
        return {Emu.Menu_Emu_Start.Enabled(), Emu.Menu_Emu_Pause.Enabled(),
                Emu.Menu_Emu_Pause.Checked(), Emu.Menu_Emu_Reset.Enabled()};
    }
    bool operator==(const MenuState&) const = default;
};

class LoaderTest : public ImageFolder {
  protected:
    void SetUp() override {
        ImageFolder::SetUp();
        SetBackend(&backend_);
        Fresh();
    }
    void TearDown() override {
        // backend_ dies with the fixture, so the program must stop pointing to it first.
        SetBackend(nullptr);
        ImageFolder::TearDown();
    }

    // Puts the globals back to a stopped machine without a cartridge, as often as a test needs it.
    // 13 and 29 are odd, so the fill patterns run through all 256 byte values and neighbours
    // differ: processor memory starts 5, 18, 31. A cleared block cannot pass for untouched memory.
    void Fresh() {
        backend_.messages.clear();
        // Memory as a previous cartridge or the start-up could have left it.
        for (int i = 0; i < 0x10000; ++i)
            CPU_Memory[i] = static_cast<int16_t>((i * 13 + 5) & 0xFF);
        for (int i = 0; i < kPPUMemorySize; ++i)
            PPU_Memory[i] = static_cast<int16_t>((i * 29 + 3) & 0xFF);
        RomReady = EmuRunning = StopRequest = RedrawAll = kFalse;
        Emu.Menu_Emu_Start.SetEnabled(false);
        Emu.Menu_Emu_Pause.SetEnabled(false);
        Emu.Menu_Emu_Pause.SetChecked(false);
        Emu.Menu_Emu_Reset.SetEnabled(false);
        ShowStatusIcon(Emu.imgstop);
    }

    static CpuMemory Cpu() {
        CpuMemory m;
        std::copy(CPU_Memory, CPU_Memory + kMemorySize, m.begin());
        return m;
    }
    static PpuMemory Ppu() {
        PpuMemory m;
        std::copy(PPU_Memory, PPU_Memory + kPPUMemorySize, m.begin());
        return m;
    }

    HeadlessBackend backend_;
};

TEST_F(LoaderTest, PlacesBanksByTheirCounts) {
    enum Prg { kMirrored, kWhole };
    struct Row {
        const char* what;
        ImageLayout layout;
        Prg prg;
        long chrFrom; // offset in the image of the placed 8 KB, -1 when none is
    };
    // Offsets count from behind the header, with the program banks of 16384 bytes first. Two
    // program banks put CHR at 32768, so mapper 3's second 8 KB bank is at 32768 + 8192 = 40960.
    // In the short file, 16484 bytes are one program bank and 100 bytes of CHR; the rest of those
    // 8 KB is expected as 0.
    const Row rows[] = {
        {"mapper 0, 1 + 1", {.prg = 1, .chr = 1}, kMirrored, 16384},
        {"mapper 0, 2 + 1", {.prg = 2, .chr = 1}, kWhole, 32768},
        {"mapper 3, 2 + 2: the second CHR bank",
         {.prg = 2, .chr = 2, .flags6 = 0x30},
         kWhole,
         40960},
        {"mapper 3, 2 + 4: no CHR placed", {.prg = 2, .chr = 4, .flags6 = 0x30}, kWhole, -1},
        {"mapper 64, 1 + 0", {.prg = 1, .chr = 0, .flags7 = 0x40}, kMirrored, -1},
        {"mapper 65, 2 + 0", {.prg = 2, .chr = 0, .flags6 = 0x01, .flags7 = 0x40}, kWhole, -1},
        {"short file: missing bytes placed as 0",
         {.prg = 1, .chr = 1, .dataBytes = 16484},
         kMirrored,
         16384},
        {"header only: all zeros", {.prg = 2, .chr = 1, .dataBytes = 0}, kWhole, 32768},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fresh();
        const Bytes file = MakeImage(r.layout);
        Bytes image(file.begin() + 16, file.end());
        // Pads the image to the size its header announces, counted in 8 KB units: 1 + 1 banks give
        // (1 + 2) * 8192 = 24576 bytes.
        image.resize(static_cast<size_t>((r.layout.chr + 2 * r.layout.prg) * 8192), 0);
        // The expected memory starts from what is there now, so whatever the load should not touch
        // is compared too.
        CpuMemory cpu = Cpu();
        PpuMemory ppu = Ppu();
        if (r.prg == kMirrored)
            for (int i = 0; i < 16384; ++i)
                cpu[0x8000 + i] = cpu[0xC000 + i] = image[i];
        if (r.prg == kWhole)
            for (int i = 0; i < 32768; ++i)
                cpu[0x8000 + i] = image[i];
        if (r.chrFrom >= 0)
            for (int i = 0; i < 8192; ++i)
                ppu[i] = image[r.chrFrom + i];
        const int focus = backend_.focusRequests;

        Choose("GAME.NES", file);
        Emu_LoadROM();

        EXPECT_TRUE(Cpu() == cpu) << "processor memory differs from the expected placement";
        EXPECT_TRUE(Ppu() == ppu) << "video memory differs from the expected placement";
        // The vector is stored low byte first. In the header-only row both bytes are 0, and so is
        // the expected CPU_PC.
        EXPECT_EQ(CPU_PC, cpu[0xFFFC] + 256 * cpu[0xFFFD]) << "not reset from the placed vector";
        EXPECT_EQ(RomReady, kTrue);
        EXPECT_TRUE(MenuState::Now() == (MenuState{true, false, false, false}));
        EXPECT_EQ(RedrawAll, kTrue);
        EXPECT_EQ(backend_.focusRequests, focus + 1);
        EXPECT_TRUE(backend_.messages.empty());
        EXPECT_STREQ(ShownIcon(), "imgload");
    }
}

TEST_F(LoaderTest, OneBankFillsBothHalvesAndStartsAtItsVector) {
    ImageLayout layout;
    Bytes file = MakeImage(layout);
    // 16 skips the header and 0x3FFC is the vector's place within a 16 KB bank, which lands at
    // both 0xBFFC and 0xFFFC. The start is 0x34 + 256 * 0xC1 = 0xC134.
    file[16 + 0x3FFC] = 0x34;
    file[16 + 0x3FFD] = 0xC1;
    Choose("ONE.NES", file);
    Emu_LoadROM();
    EXPECT_TRUE(std::equal(CPU_Memory + 0x8000, CPU_Memory + 0xC000, CPU_Memory + 0xC000));
    EXPECT_EQ(CPU_Memory[0xBFFC], 0x34);
    EXPECT_EQ(CPU_PC, 0xC134);
}

// Every failure shows its box and leaves the cartridge loaded before it in
// place and ready, with the menus as they were.
TEST_F(LoaderTest, FailedLoadKeepsThePreviousCartridge) {
    struct Row {
        const char* what;
        const char* name; // "" : no file clicked
        // False writes no file and only sets the chosen name.
        bool write;
        Bytes file;
        bool unreadable; // the "Sorry" box, else the "Not yet..." one
    };
    // With 0x40 in byte 7 the row names fit byte 6 added whole: 0x40 + 0x31 is 113, 0x40 + 0x20 is
    // 96, 0x40 + 0x01 is 65. With byte 7 at 0 the upper half of byte 6 counts, so 0x10 is mapper
    // 1. A file too short for the full signature gets the "Sorry" box; with the signature
    // complete, a short header gets the "Not yet..." one.
    const Row rows[] = {
        {"missing file", "MISSING.NES", false, {}, true},
        {"no file clicked", "", false, {}, true},
        {"bad signature", "BAD.NES", true, MakeImage({.eof = 0}), true},
        {"cut inside the header", "TINY.NES", true, {0x4E, 0x45, 0x53}, true},
        {"mapper 1", "MMC1.NES", true, MakeImage({.flags6 = 0x10}), false},
        {"mapper 113 by the byte-7 rule", "M113.NES", true,
         MakeImage({.flags6 = 0x31, .flags7 = 0x40}), false},
        {"mapper 96", "M96.NES", true, MakeImage({.flags6 = 0x20, .flags7 = 0x40}), false},
        // A supported mapper whose program banks cannot be placed is refused
        // the same way.
        {"mapper 64, eight program banks", "M64.NES", true,
         MakeImage({.prg = 8, .chr = 4, .flags7 = 0x40}), false},
        {"mapper 65, no program bank", "M65.NES", true,
         MakeImage({.prg = 0, .chr = 1, .flags6 = 0x01, .flags7 = 0x40}), false},
        {"mapper 0, three program banks", "THREE.NES", true, MakeImage({.prg = 3, .chr = 2}),
         false},
        {"the signature alone", "SIG.NES", true, {0x4E, 0x45, 0x53, 0x1A}, false},
        {"15 bytes announcing one bank", "CUT.NES", true,
         Bytes{0x4E, 0x45, 0x53, 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fresh();
        Choose("FIRST.NES", MakeImage({.prg = 2, .chr = 1}));
        Emu_LoadROM();
        ASSERT_EQ(RomReady, kTrue);
        // As if the first cartridge had run and been paused.
        Emu.Menu_Emu_Pause.SetEnabled(true);
        Emu.Menu_Emu_Pause.SetChecked(true);
        Emu.Menu_Emu_Reset.SetEnabled(false);
        RedrawAll = kFalse;
        // An address set by hand, so that a reset during the failed load would be seen.
        CPU_PC = 0x8123;
        const CpuMemory cpu = Cpu();
        const PpuMemory ppu = Ppu();
        const MenuState menus = MenuState::Now();
        const int focus = backend_.focusRequests;
        backend_.messages.clear();

        if (r.write)
            Choose(r.name, r.file);
        else
            ROM_FileName = r.name;
        Emu_LoadROM();

        // ASSERT, because the next line reads the first message and must not do so on an empty
        // list.
        ASSERT_EQ(backend_.messages.size(), 1u);
        const HeadlessBackend::Message& box = backend_.messages[0];
        if (r.unreadable) {
            EXPECT_EQ(box.text,
                      "Error Opening (" + std::string(r.name) + "), please check this file!.");
            EXPECT_EQ(box.caption, "Sorry");
            EXPECT_EQ(box.icon, MsgIcon::Critical);
        } else {
            EXPECT_EQ(box.text, "Mapper Not Supported in this release, this game will not run!");
            EXPECT_EQ(box.caption, "Not yet...");
            EXPECT_EQ(box.icon, MsgIcon::None);
        }
        EXPECT_STREQ(ShownIcon(), "imgstop");
        EXPECT_TRUE(Cpu() == cpu) << "processor memory changed";
        EXPECT_TRUE(Ppu() == ppu) << "video memory changed";
        EXPECT_EQ(CPU_PC, 0x8123) << "the processor was reset";
        EXPECT_EQ(RomReady, kTrue);
        EXPECT_TRUE(MenuState::Now() == menus);
        EXPECT_EQ(RedrawAll, kFalse);
        EXPECT_EQ(backend_.focusRequests, focus);
    }
}

TEST_F(LoaderTest, FailedFirstLoadLeavesNoCartridge) {
    // Two ways to be refused: a mapper that is not supported, and a supported one with eight
    // program banks.
    for (const ImageLayout& layout :
         {ImageLayout{.flags6 = 0x10}, ImageLayout{.prg = 8, .chr = 4, .flags7 = 0x40}}) {
        SCOPED_TRACE(testing::Message()
                     << "mapper flags " << int{layout.flags6} << "/" << int{layout.flags7} << ", "
                     << int{layout.prg} << " program banks");
        Fresh();
        const CpuMemory cpu = Cpu();
        Choose("FIRST.NES", MakeImage(layout));
        Emu_LoadROM();
        EXPECT_EQ(RomReady, kFalse);
        EXPECT_TRUE(MenuState::Now() == (MenuState{false, false, false, false}));
        EXPECT_TRUE(Cpu() == cpu) << "processor memory changed";
        EXPECT_EQ(backend_.messages.size(), 1u);
    }
}

// The load icon appears only when the machine neither runs nor was paused.
TEST_F(LoaderTest, LoadIconDependsOnTheRunState) {
    struct Row {
        int16_t running, stop;
        bool good;
        const char* icon;
    };
    const Row rows[] = {
        {kFalse, kFalse, true, "imgload"}, {kTrue, kFalse, true, "imgplay"},
        {kFalse, kTrue, true, "imgplay"},  {kTrue, kTrue, true, "imgplay"},
        {kTrue, kFalse, false, "imgstop"}, {kFalse, kTrue, false, "imgstop"},
    };
    for (const Row& r : rows) {
        Fresh();
        // Play is showing at first, so the rows expecting load or stop prove that the icon was
        // changed; in the others it must still be play after the load.
        ShowStatusIcon(Emu.imgplay);
        EmuRunning = r.running;
        StopRequest = r.stop;
        // 0x10 makes the image mapper 1, which is refused, and a refusal shows the stop icon even
        // while the machine runs.
        Choose("GAME.NES", MakeImage({.flags6 = static_cast<uint8_t>(r.good ? 0x00 : 0x10)}));
        Emu_LoadROM();
        EXPECT_STREQ(ShownIcon(), r.icon)
            << "running " << r.running << ", stop " << r.stop << ", good " << r.good;
    }
}

} // namespace
