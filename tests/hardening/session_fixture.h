// A started main window against folders of its own (the program's folder and
// a folder of cartridge files), with a small cartridge that counts its
// vertical-blank interrupts, so that a test can feed the program bad files,
// settings or programs and then check that what was there still works.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/ines.h"
#include "cpu/cpu.h"
#include "folder_files.h"
#include "frontend/frameloop.h"
#include "frontend/loadrom.h"
#include "frontend/mainwindow.h"
#include "frontend/openrom.h"
#include "frontend/run_flags.h"
#include "platform/headless.h"
#include "ppu/io.h"
#include "settings/ini.h"
#include "tests/common/scratch_folder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An iNES image: the header, then `data` (PRG then CHR as the file holds it).
inline Bytes Image(uint8_t prg, uint8_t chr, uint8_t flags6 = 0, uint8_t flags7 = 0,
                   const Bytes& data = {}) {
    Bytes b = {'N', 'E', 'S', 0x1A, prg, chr, flags6, flags7};
    b.resize(16, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// One program bank and one character bank. The program turns the vertical-
// blank interrupt on and loops; the interrupt counts in $10. The character
// bank holds 0, 1, 2, ... so the pattern tables can be recognised.
inline Bytes SmallCartridge() {
    Bytes prg(16384, 0xEA);
    const uint8_t code[] = {0xA9, 0x80, 0x8D, 0x00, 0x20, // $C000 LDA #$80; STA $2000
                            0x4C, 0x05, 0xC0};            // $C005 JMP $C005
    const uint8_t nmi[] = {0xE6, 0x10, 0x40};             // $C010 INC $10; RTI
    std::memcpy(prg.data(), code, sizeof code);
    std::memcpy(prg.data() + 0x10, nmi, sizeof nmi);
    const uint8_t vectors[] = {0x10, 0xC0, 0x00, 0xC0, 0x00, 0xC0}; // NMI, reset, BRK
    std::memcpy(prg.data() + 0x3FFA, vectors, sizeof vectors);
    Bytes data = prg;
    for (int i = 0; i < 8192; ++i)
        data.push_back(static_cast<uint8_t>(i));
    return Image(1, 1, 0, 0, data);
}

class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::temp_directory_path() /
               ("quillaro-hardening-" + name + "-" + std::to_string(getpid()));
        fs::remove_all(root);
        prog = root / "prog";
        roms = root / "roms";
        fs::create_directories(prog);
        fs::create_directories(roms);
        backend.folder = prog.string();
        backend.endHook = [] { throw ProgramEnded{}; };
        SetBackend(&backend);

        StopRequest = EmuRunning = RomReady = DebugOn = kFalse;
        DebugCommand = 0;
        Pad_Buttons = 0;
        PPU_Status = PPU_Ctrl1 = PPU_Ctrl2 = 0;
        VRAM_Addr = 0;
        SPR_Addr = 0;
        for (int16_t& e : SPR_RAM)
            e = 0;
        std::memset(CPU_Memory, 0, sizeof CPU_Memory);
        std::memset(PPU_Memory, 0, sizeof PPU_Memory);
        ROM_Folder.clear();
        ROM_FileName.clear();
        ROM_OpenPath.clear();
        ROM_Image.clear();
        OpenROM.Created = false;
        OpenROM.Visible = false;
        OpenROM.Tag.clear();
        Bands() = 0;
        StopAfter() = 0;
        FrameLoop_SetBandObserver(CountBand);
    }

    void TearDown() override {
        FrameLoop_SetBandObserver(nullptr);
        SetBackend(nullptr);
        OpenROM.Created = false;
        OpenROM.Visible = false;
        RemoveScratchTree(root);
    }

    fs::path Write(const std::string& name, const Bytes& bytes) const {
        const fs::path path = roms / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // What a click on the file in the browser records.
    static void Choose(const fs::path& path) {
        ROM_FileName = UpperCase(path.filename().string());
        ROM_Folder = UpperCase(path.parent_path().string() + "/");
        ROM_OpenPath = path.string();
    }

    // The Load ROM command after the browser closed with "SI", stopping the
    // machine it starts after `frames` frames; false when the program ended
    // on a message.
    bool Load(const fs::path& path, int frames = 2) {
        Choose(path);
        backend.messages.clear();
        StopAfter() = Bands() + frames * 32;
        try {
            Emu_LoadROM();
            if (RomReady) Menu_Emu_Start_Click();
        } catch (const ProgramEnded&) {
            return false;
        }
        return true;
    }

    // Starts the machine (Reset when `reset`, else Start) and runs it for
    // `frames` frames; false when the program ended on a message.
    bool Run(int frames, bool reset = false) {
        StopAfter() = Bands() + frames * 32;
        try {
            reset ? Menu_Emu_Reset_Click() : Menu_Emu_Start_Click();
        } catch (const ProgramEnded&) {
            return false;
        }
        return true;
    }

    // Interrupts counted by SmallCartridge's program.
    static int Nmis() { return CPU_Memory[0x10]; }

    // Loads SmallCartridge, runs it a little and checks that it counts.
    void LoadSmallCartridge() {
        Emu_Load();
        Load(Write("small.nes", SmallCartridge()));
        ASSERT_TRUE(RomReady);
        ASSERT_TRUE(backend.messages.empty());
        ASSERT_GT(Nmis(), 0);
    }

    static std::vector<int16_t> ProgramMemory() {
        return {&CPU_Memory[0x8000], &CPU_Memory[0x10000]};
    }
    static std::vector<int16_t> PatternTables() { return {&PPU_Memory[0], &PPU_Memory[0x2000]}; }

    std::string SettingsText() const { return FileText(Ini_Path()); }

    HeadlessBackend backend;
    fs::path root, prog, roms;

  private:
    static int& Bands() {
        static int bands = 0;
        return bands;
    }
    static int& StopAfter() {
        static int stopAfter = 0;
        return stopAfter;
    }
    static void CountBand(int) {
        if (++Bands() >= StopAfter()) StopRequest = kTrue;
    }
};
