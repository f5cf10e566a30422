// Save states of a running cartridge: taking the machine and writing the
// file's bytes (save), checking and unpacking them and putting the machine
// back (load), writing the file atomically, and the frames around them.
// The state is that of the demo after 300 frames with presses, or of a
// public image when one is on this machine (QUILLARO_STATE_ROM names it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "tools/runner.h"

// Allocations counted while `counting` is set: the frames after a load must
// allocate nothing. (GCC takes the replaced operators for a mismatch with
// the built-in ones it inlines; they are the program's only ones.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

std::string Cartridge() {
    if (const char* given = std::getenv("QUILLARO_STATE_ROM")) return given;
    return std::string(QUILLARO_ROM_DIR) + "/demo.nes";
}

// Runs the cartridge to frame 300 and leaves it there (no loop running).
void Ready() {
    static bool ready = false;
    if (ready) return;
    RunOptions options;
    options.cartridge = Cartridge();
    options.frames = 300;
    options.doubleBuffer = true;
    options.presses = {{20, 0x80}, {80, 0x01}, {90, 0}, {150, 0x48}, {220, 0x02}, {240, 0}};
    if (!Run_Cartridge(options).loaded) std::fprintf(stderr, "cannot load %s\n", options.cartridge.c_str());
    ready = true;
}

// The machine as it stands, as a state file's bytes.
std::vector<uint8_t> EncodedState() {
    std::vector<uint8_t> bytes;
    MachineState machine;
    SaveState_Capture(machine);
    SaveState_Encode(machine, ROM_PlacedChecksum, bytes);
    return bytes;
}

void BM_Save(benchmark::State& state) {
    Ready();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        MachineState machine;
        SaveState_Capture(machine);
        SaveState_Encode(machine, ROM_PlacedChecksum, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    Ready();
    const std::vector<uint8_t> bytes = EncodedState();
    allocations = 0;
    counting = true;
    for (auto _ : state) {
        MachineState machine;
        if (SaveState_Decode(bytes.data(), bytes.size(), ROM_PlacedChecksum, machine) !=
            StateError::None)
            state.SkipWithError("the state was refused");
        SaveState_Apply(machine);
    }
    counting = false;
    // A load does allocate (its staging copy): this shows the count works.
    state.counters["allocations_per_load"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The file written as Save State writes it: temporary file, sync, rename.
void BM_WriteFile(benchmark::State& state) {
    Ready();
    const std::vector<uint8_t> bytes = EncodedState();
    char folder[] = "/tmp/quillaro-bench-XXXXXX";
    if (!mkdtemp(folder)) return;
    const std::string path = std::string(folder) + "/bench.state";
    std::string error;
    for (auto _ : state)
        if (!SaveState_WriteFile(path, bytes, error)) state.SkipWithError(error.c_str());
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

// 600 frames after a load, with the allocations they make counted.
void BM_FramesAfterLoad(benchmark::State& state) {
    Ready();
    const std::vector<uint8_t> bytes = EncodedState();
    long counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MachineState machine;
        SaveState_Decode(bytes.data(), bytes.size(), ROM_PlacedChecksum, machine);
        RunOptions options;
        options.cartridge = Cartridge();
        options.frames = 600;
        options.doubleBuffer = true;
        bool first = true;
        options.afterFrame = [&](int64_t frame) {
            if (first) {
                SaveState_Apply(machine);
                first = false;
            }
            // From the second frame on: only what the frames themselves need.
            if (frame == 2) {
                allocations = 0;
                counting = true;
            }
        };
        state.ResumeTiming();
        Run_Cartridge(options);
        counting = false;
        counted += allocations;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(counted) / (598.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FramesAfterLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
