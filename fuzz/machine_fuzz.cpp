// Arbitrary bytes as a cartridge, loaded by the load command and run for a
// few frames through the frame loop with the headless backend, with keys,
// the Reset and Pause commands and the debugger's buttons arriving between
// bands. An input that starts with the iNES signature is the whole image
// file; any other is a program:
//
//   byte 0      bit 0: two program banks; bit 1: one character bank;
//               bits 2-3: mapper 0, 3, 64 or 65; bits 4-5: frame skip 0-3
//   bytes 1-2   the NMI vector
//   bytes 3...  placed at $8000 (reset vector) and, from its start, as the
//               character data; one byte per band after the first frame
//               also picks a key or command for that band (see Act)
//
// The program-ending messages (an unlisted opcode, decimal arithmetic) are
// an orderly end: the end hook throws ProgramEnded and the run stops there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cartridge/ines.h"
#include "cpu/cpu.h"
#include "frontend/debugger.h"
#include "frontend/frameloop.h"
#include "frontend/loadrom.h"
#include "frontend/mainwindow.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "harness.h"
#include "platform/headless.h"
#include "ppu/io.h"
#include "ppu/render.h"

namespace {

constexpr int kBands = 32 * 4; // four frames
constexpr size_t kProgramStart = 3;

HeadlessBackend& Headless() {
    static HeadlessBackend backend;
    return backend;
}

struct Run {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int bands = 0;
};
Run run;

// One byte per band picks what the user does between this band and the next.
void Act(uint8_t b) {
    // Joypad keys as codes (Z X A S Up Down Left Right), and one that is none.
    static constexpr int16_t kKeys[] = {'Z', 'X', 'A', 'S', 38, 40, 37, 39, 'Q'};
    switch (b >> 5) {
    case 0: Emu_KeyDown(kKeys[b % std::size(kKeys)], (b & 0x10) ? 1 : 0); break;
    case 1: Emu_KeyUp(kKeys[b % std::size(kKeys)], 0); break;
    case 2:
        if (b == 0x40) Headless().queue.push_back(Menu_Emu_Reset_Click);
        if (b == 0x41) Headless().queue.push_back(Menu_Emu_Pause_Click);
        if (b == 0x42) Headless().queue.push_back(Emu_LostFocus);
        if (b == 0x43) Headless().queue.push_back(Menu_Emu_Debugg_Click);
        // Step, Run, BreakPt (which runs the band one instruction at a time
        // with the display), Close.
        if (b >= 0x44 && b <= 0x47) Headless().queue.push_back([b] { Boton_Paso_Click(b - 0x44); });
        break;
    default: break;
    }
}

// A debug band waiting for a button gets Step, as a user pressing it would.
// Also when the debugger was switched off in the middle of a debug band (its
// menu entry is disabled in the program, so only this harness does that):
// the band still waits, with no window to press a button in.
void OnPump() {
    if (DebugCommand == kDebugWait) Boton_Paso_Click(0);
}

void OnBand(int) {
    // A debug band runs its instructions one by one with the display, which
    // costs as much as several ordinary bands.
    run.bands += DebugOn ? 8 : 1;
    if (run.bands >= kBands) {
        // Every loop, nested ones too, ends at the end of its band.
        StopRequest = kTrue;
        Headless().queue.clear();
        return;
    }
    const size_t at = kProgramStart + static_cast<size_t>(run.bands);
    if (run.bands > 32 && at < run.size) Act(run.data[at]);
}

// The machine as a fresh start-up leaves it, so that each input runs alone.
void ResetMachine() {
    std::memset(CPU_Memory, 0, sizeof CPU_Memory);
    std::memset(PPU_Memory, 0, sizeof PPU_Memory);
    for (int16_t& e : SPR_RAM)
        e = 0;
    PPU_Ctrl1 = PPU_Ctrl2 = PPU_Status = 0;
    SPR_Addr = 0;
    VRAM_Addr = 0;
    VRAM_ReadSkip = 0;
    Pad_Buttons = 0;
    Pad_Shift = 0;
    if (DebugOn) Menu_Emu_Debugg_Click();
    StopRequest = EmuRunning = RomReady = DebugOn = kFalse;
    DebugCommand = kDebugWait;
    FrameSkip = 0;
    RedrawAll = kTrue;
    Headless().messages.clear();
    Headless().queue.clear();
}

std::vector<uint8_t> BuildImage(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "NES\x1A", 4) == 0) return {data, data + size};
    const uint8_t config = size > 0 ? data[0] : 0;
    const int prg = 1 + (config & 1);
    const int chr = (config >> 1) & 1;
    static constexpr uint8_t kMapper[4][2] = {
        {0x00, 0x00}, {0x30, 0x00}, {0x00, 0x40}, {0x01, 0x40}};
    const auto& mapper = kMapper[(config >> 2) & 3];
    FrameSkip = static_cast<int16_t>((config >> 4) & 3);

    const size_t prgBytes = static_cast<size_t>(prg) * 16384;
    std::vector<uint8_t> image(16 + prgBytes + static_cast<size_t>(chr) * 8192, 0);
    std::memcpy(image.data(), "NES\x1A", 4);
    image[4] = static_cast<uint8_t>(prg);
    image[5] = static_cast<uint8_t>(chr);
    image[6] = mapper[0];
    image[7] = mapper[1];
    const uint8_t* program = data + std::min(size, kProgramStart);
    const size_t programBytes = size - std::min(size, kProgramStart);
    uint8_t* bank = image.data() + 16;
    std::memcpy(bank, program, std::min(programBytes, prgBytes - 6));
    if (chr) std::memcpy(bank + prgBytes, program, std::min<size_t>(programBytes, 8192));
    // Vectors at the top of the last bank: NMI, reset $8000, IRQ/BRK $8000.
    uint8_t* vectors = bank + prgBytes - 6;
    vectors[0] = size > 1 ? data[1] : 0;
    vectors[1] = size > 2 ? data[2] : 0x80;
    vectors[2] = 0x00;
    vectors[3] = 0x80;
    vectors[4] = 0x00;
    vectors[5] = 0x80;
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder;
    char tmpl[] = "/tmp/quillaro-machine-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) FuzzFault("mkdtemp");
    folder = tmpl;
    std::atexit([] { std::filesystem::remove_all(folder); });
    Headless().folder = folder; // an empty settings folder: every option at its default
    Headless().endHook = [] { throw ProgramEnded{}; };
    Headless().onPump = OnPump;
    SetBackend(&Headless());
    Emu_Load();
    FrameLoop_SetBandObserver(OnBand);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("quillaro-machine-fuzz");
    ResetMachine();
    const std::vector<uint8_t> image = BuildImage(data, size);
    file.Set(image.data(), image.size());
    ROM_Folder = "/FUZZ/";
    ROM_FileName = "FUZZ.NES";
    ROM_OpenPath = file.Path();
    run = Run{data, size, 0};

    try {
        Emu_LoadROM();
        if (RomReady) Menu_Emu_Start_Click();
    } catch (const ProgramEnded&) {
        // An orderly end of the emulated program.
    }
    if (FrameLoop_Depth() != 0) FuzzFault("a frame loop was left running");
    if (CPU_PC < 0 || CPU_PC > 0xFFFF) FuzzFault("program counter outside the address space");
    return 0;
}
