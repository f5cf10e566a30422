// The main window's start-up (Emu_Load, which reads every option from the
// settings file) on settings files of the largest size a read accepts, and
// on an ordinary one for comparison.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/mainwindow.h"
#include "platform/headless.h"
#include "settings/ini.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kLargest = 16 * 1024 * 1024;

void StartUp(benchmark::State& state, const std::string& text) {
    std::string folder = (fs::temp_directory_path() / "quillaro-settings-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("mkdtemp");
        return;
    }
    HeadlessBackend backend;
    backend.folder = folder;
    SetBackend(&backend);
    std::ofstream(folder + "/quillaro.ini", std::ios::binary) << text;
    for (auto _ : state)
        Emu_Load();
    SetBackend(nullptr);
    fs::remove_all(folder);
}

std::string Padded(std::string entries, char fill) {
    entries.resize(kLargest, fill);
    return entries;
}

void BM_StartUpOrdinaryFile(benchmark::State& state) {
    StartUp(state, "[General]\nlastdir=/home/user/roms/\nFrameskip=2\n[Video]\n"
                   "palette=lcd\ndoubleb=1\nmasks=on\n");
}
BENCHMARK(BM_StartUpOrdinaryFile)->Unit(benchmark::kMillisecond);

// 16 MiB of line feeds: sixteen million empty lines.
void BM_StartUpLineFeeds(benchmark::State& state) {
    StartUp(state, Padded("[General]\nFrameskip=2\n", '\n'));
}
BENCHMARK(BM_StartUpLineFeeds)->Unit(benchmark::kMillisecond);

// Sixteen MiB of one-letter entries in the section every read looks in.
void BM_StartUpEntries(benchmark::State& state) {
    std::string text = "[Video]\n";
    while (text.size() + 4 <= kLargest)
        text += "a=b\n";
    StartUp(state, Padded(text, '\n'));
}
BENCHMARK(BM_StartUpEntries)->Unit(benchmark::kMillisecond);

// Sixteen MiB of section lines, each a section the reads compare.
void BM_StartUpSections(benchmark::State& state) {
    std::string text;
    while (text.size() + 10 <= kLargest)
        text += "[General]\n";
    StartUp(state, Padded(text, '\n'));
}
BENCHMARK(BM_StartUpSections)->Unit(benchmark::kMillisecond);

// The shortest lines that are not empty: eight million of them.
void BM_StartUpShortLines(benchmark::State& state, const char* line) {
    std::string text = "[Video]\n";
    while (text.size() + 2 <= kLargest)
        text += line;
    StartUp(state, Padded(text, '\n'));
}
BENCHMARK_CAPTURE(BM_StartUpShortLines, letters, "x\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpShortLines, sections, "[\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpShortLines, entries, "=\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpShortLines, crlf, "\r\n")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
