// The cost of rewind: frames of the demo cartridge through the runner's loop
// with rewind off, with it keeping its states (the budget: under 1% of a
// core at 60 frames a second), and frames shown while rewinding (under 10%);
// and the memory that ten minutes of the demo keep (at most 32 MB).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "frontend/time/rewind.h"
#include "tools/runner.h"

namespace {

RunOptions Demo(int64_t frames) {
    RunOptions options;
    options.cartridge = std::string(QUILLARO_ROM_DIR) + "/demo.nes";
    options.frames = frames;
    // The demo moves by the buttons, so the states differ from one another.
    for (int64_t f = 0; f < frames; f += 45)
        options.presses.push_back({f, static_cast<uint8_t>((f / 45) % 2 ? 0x80 : 0x41)});
    return options;
}

// Frames per second of the demo with rewind off (0) or keeping 10 minutes.
void BM_DemoFrames(benchmark::State& state) {
    Rewind_SetMinutes(static_cast<int>(state.range(0)));
    constexpr int64_t kFrames = 600;
    const RunOptions options = Demo(kFrames);
    double seconds = 0;
    for (auto _ : state)
        seconds += Run_Cartridge(options).seconds;
    const double perFrame = seconds / static_cast<double>(kFrames * state.iterations());
    state.counters["frames/s"] = 1 / perFrame;
    // A frame's time as a share of one core at 60 frames a second.
    state.counters["core%@60fps"] = perFrame * 60 * 100;
    Rewind_SetMinutes(0);
}
BENCHMARK(BM_DemoFrames)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

long shownLeft = 0;
void CountShown() {
    if (--shownLeft <= 0) Rewind_Hold(false);
}

// Frames shown while rewinding: 600 frames played, then 540 of them shown
// backwards, one block of 30 run again for each 30 shown.
void BM_Rewinding(benchmark::State& state) {
    Rewind_SetMinutes(10);
    void (*const wait)() = Rewind_WaitForNextFrame;
    Rewind_WaitForNextFrame = CountShown;
    constexpr int64_t kPlayed = 600, kBack = 540;
    RunOptions options = Demo(kPlayed + 1);
    double seconds = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point start;
        options.afterFrame = [&](int64_t frame) {
            if (frame == kPlayed) {
                shownLeft = kBack;
                Rewind_Hold(true);
                start = std::chrono::steady_clock::now();
            }
            if (frame == kPlayed + 1)
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                               .count();
        };
        Run_Cartridge(options);
    }
    const double perShown = seconds / static_cast<double>(kBack * state.iterations());
    state.counters["ms/shown"] = perShown * 1e3;
    state.counters["core%@60fps"] = perShown * 60 * 100;
    Rewind_WaitForNextFrame = wait;
    Rewind_SetMinutes(0);
}
BENCHMARK(BM_Rewinding)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten minutes of the demo: the bytes kept and reserved.
void BM_TenMinutesKept(benchmark::State& state) {
    for (auto _ : state) {
        Rewind_SetMinutes(10);
        Run_Cartridge(Demo(10 * 60 * 60));
    }
    state.counters["frames_kept"] = static_cast<double>(Rewind_FramesKept());
    state.counters["MB_kept"] = static_cast<double>(Rewind_BytesKept()) / (1 << 20);
    state.counters["MB_reserved"] = static_cast<double>(Rewind_BytesReserved()) / (1 << 20);
    Rewind_SetMinutes(0);
}
BENCHMARK(BM_TenMinutesKept)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
