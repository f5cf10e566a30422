// A main window freshly started against a settings folder of its own, with a
// few bytes of 6502 placed where a cartridge would be, so the commands, the
// frame loop and the debugger can be driven headless.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>

#include "cpu/cpu.h"
#include "frontend/debugger.h"
#include "frontend/frameloop.h"
#include "frontend/input/keymap.h"
#include "frontend/mainwindow.h"
#include "frontend/openrom.h"
#include "frontend/pacer.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "frontend/video/palette.h"
#include "platform/headless.h"
#include "ppu/io.h"
#include "ppu/render.h"
#include "settings/ini.h"
#include "tests/common/scratch_folder.h"

// The band observer is a plain function pointer; tests hand it a closure.
inline std::function<void(int)>& BandHook() {
    static std::function<void(int)> hook;
    return hook;
}
inline void CallBandHook(int scanLine) {
    if (BandHook()) BandHook()(scanLine);
}

class FrontendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend.folder = dir;
        backend.endHook = [] { throw ProgramEnded{}; };
        SetBackend(&backend);
        BandHook() = nullptr;
        FrameLoop_SetBandObserver(CallBandHook);

        StopRequest = EmuRunning = RomReady = DebugOn = kFalse;
        DebugCommand = 0;
        Pad_Buttons = 0;
        PPU_Status = PPU_Ctrl1 = PPU_Ctrl2 = 0;
        for (int16_t& e : SPR_RAM)
            e = 0;
        std::memset(CPU_Memory, 0, sizeof CPU_Memory);
        DoubleBSetting.clear();
        for (int n = 1; n <= 8; ++n)
            Emu.PaletteEntry(n)->SetChecked(false);
        Emu.lblpal.SetCaption(" wpal");
        Emu.Menu_Emu_Pause.SetChecked(false);
        Emu.Left = 300;
        Emu.Top = 200;
        Debugger = DebuggerWindow(); // never created, hidden, empty boxes
        OpenROM.Tag.clear();
        KeyMap_SetDefaults();
        FastForward = kFalse;
        Emu.Label5.SetCaption("");
    }

    void TearDown() override {
        FrameLoop_SetBandObserver(nullptr);
        BandHook() = nullptr;
        SetBackend(nullptr);
    }

    void WriteSettings(const std::string& text) const {
        std::ofstream(dir + "/quillaro.ini", std::ios::binary) << text;
    }
    std::string ReadSettings() const {
        std::ifstream in(dir + "/quillaro.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static void Poke(int address, std::initializer_list<int> bytes) {
        for (int b : bytes)
            CPU_Memory[address++] = static_cast<int16_t>(b);
    }
    // Vectors, a reset and a ready cartridge, as the loader would leave them.
    static void Cartridge(int reset, int nmi = 0x9000) {
        Poke(0xFFFA, {nmi & 0xFF, nmi >> 8, reset & 0xFF, reset >> 8, 0, 0});
        CPU_Reset();
        RomReady = kTrue;
    }
    // Start-up, then a program that jumps to itself at $8000 and an NMI
    // handler at $9000 that counts in $10.
    void StartedWithIdleProgram() {
        Emu_Load();
        Poke(0x8000, {0x4C, 0x00, 0x80}); // JMP $8000
        Poke(0x9000, {0xE6, 0x10, 0x40}); // INC $10, RTI
        Cartridge(0x8000);
    }
    static int Nmis() { return CPU_Memory[0x10]; }

    // The icon shown; exactly one must be.
    static std::string Icon() {
        std::string shown;
        if (Emu.imgload.Visible()) shown += "imgload";
        if (Emu.imgstop.Visible()) shown += "imgstop";
        if (Emu.imgpause.Visible()) shown += "imgpause";
        if (Emu.imgplay.Visible()) shown += "imgplay";
        return shown;
    }

    HeadlessBackend backend;
    ScratchFolder scratch{"frontend"};
    const std::string dir = scratch.Path();
};
