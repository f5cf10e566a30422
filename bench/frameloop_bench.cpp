// Speed of the frame loop itself: whole frames of an idle program through
// Emu_FrameLoop with the headless backend, and nested starts.
#include <benchmark/benchmark.h>

#include <cstring>

#include "cpu/cpu.h"
#include "frontend/frameloop.h"
#include "frontend/mainwindow.h"
#include "frontend/run_flags.h"
#include "platform/headless.h"
#include "ppu/io.h"

namespace {

long bandsLeft = 0;

void StopWhenDone(int) {
    if (--bandsLeft == 0) StopRequest = kTrue;
}

// A JMP to itself at $8000, the NMI on, an RTI as its handler.
void IdleMachine(HeadlessBackend& backend) {
    SetBackend(&backend);
    std::memset(CPU_Memory, 0, sizeof CPU_Memory);
    CPU_BuildOpcodeTable();
    const int16_t program[] = {0x4C, 0x00, 0x80};
    std::memcpy(&CPU_Memory[0x8000], program, sizeof program);
    CPU_Memory[0x9000] = 0x40;
    const int16_t vectors[] = {0x00, 0x90, 0x00, 0x80, 0x00, 0x90};
    std::memcpy(&CPU_Memory[0xFFFA], vectors, sizeof vectors);
    CPU_Reset();
    CyclesPerLine = 86;
    PPU_Ctrl1 = 0x80;
    RomReady = kTrue;
    DebugOn = kFalse;
}

// Frames per second of the loop with the given frame skip; a frame skip of
// 1000 leaves the processor, the pumps and the loop's own steps.
void BM_Frames(benchmark::State& state) {
    HeadlessBackend backend;
    IdleMachine(backend);
    FrameSkip = static_cast<int16_t>(state.range(0));
    FrameLoop_SetBandObserver(StopWhenDone);
    constexpr long kFrames = 200;
    for (auto _ : state) {
        bandsLeft = 32 * kFrames;
        Menu_Emu_Start_Click();
    }
    FrameLoop_SetBandObserver(nullptr);
    SetBackend(nullptr);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frames)->Arg(0)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A nested start and its end: entry steps (which clear both screens), one
// band, the stop, and the resumed band below.
void BM_NestedStart(benchmark::State& state) {
    HeadlessBackend backend;
    IdleMachine(backend);
    FrameSkip = 1000;
    long starts = 0;
    backend.onPump = [&] {
        if (StopRequest) return;
        if (FrameLoop_Depth() < 1 + state.range(0)) {
            Menu_Emu_Start_Click();
            ++starts;
        } else {
            StopRequest = kTrue;
        }
    };
    for (auto _ : state)
        Menu_Emu_Start_Click();
    SetBackend(nullptr);
    state.counters["starts/s"] =
        benchmark::Counter(static_cast<double>(starts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NestedStart)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
