// "Save Screenshot" stops the machine while it writes: the whole command,
// from taking a free name to the finished PNG, on a busy picture (every
// pixel its own colour, the worst case for the compressor) and on a black
// one. Each picture goes to a new file, as the command never replaces one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "frontend/video/screenshot.h"
#include "platform/headless.h"
#include "ppu/screen.h"

namespace {

namespace fs = std::filesystem;

void Shots(benchmark::State& state, bool busy) {
    std::string folder = (fs::temp_directory_path() / "quillaro-shot-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("mkdtemp");
        return;
    }
    HeadlessBackend backend;
    SetBackend(&backend);
    Screenshot_SetPicturesFolder([&] { return folder; });
    std::time_t second = 0;
    Screenshot_SetClock([&] { return ++second; }); // a new name each time
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 256; ++x)
            Pant[0].SetPixel(x, y, busy ? RGB(x, y, (x * 7 + y * 3) & 0xFF) : 0);
    for (auto _ : state) {
        Menu_Video_Screenshot_Click();
        backend.RunTimers();
    }
    if (!backend.messages.empty()) state.SkipWithError(backend.messages[0].text.c_str());
    Screenshot_SetPicturesFolder(nullptr);
    Screenshot_SetClock(nullptr);
    SetBackend(nullptr);
    fs::remove_all(folder);
}

void BM_ScreenshotBusyPicture(benchmark::State& state) {
    Shots(state, true);
}
void BM_ScreenshotBlackPicture(benchmark::State& state) {
    Shots(state, false);
}
BENCHMARK(BM_ScreenshotBusyPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotBlackPicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
