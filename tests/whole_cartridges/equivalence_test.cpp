// Drawing only what changed must not change a single pixel: each cartridge
// runs a few thousand frames twice from the same state, once writing every
// pixel (Render_SkipUnchanged off) and once leaving out identical ones, with
// presses, frame-skip changes, the mask and double buffering switched on and
// off, and palette changes. After every frame both screens and the machine
// state must be the same in the two runs.
//
// Each run happens in a child process forked from the test, so both start
// from exactly the state the test process had, and nothing of either run
// stays behind for other tests.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/render_changes.h"
#include "ppu/tilecache.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kFrames = 2400;

// What is compared after each frame.
struct Record {
    uint64_t shown;   // Pant[0]
    uint64_t hidden;  // Pant[1]
    uint64_t machine; // processor, memories, picture-unit state, markers, save area
};

// A quick 64-bit hash of words; this is no checksum against an adversary,
// only a way to keep a record per frame small.
struct Hasher {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0x100000001B3ull;
            h ^= h >> 29;
        }
        for (; i < bytes; ++i)
            h = (h ^ p[i]) * 0x100000001B3ull;
    }
    template <class T> void Add(const T& value) { Add(&value, sizeof value); }
    void Add(const Surface& s) {
        Add(s.Pixels(), static_cast<size_t>(s.Width()) * s.Height() * sizeof(uint32_t));
    }
};

uint64_t MachineHash() {
    Hasher m;
    for (int16_t v : {CPU_A, CPU_X, CPU_Y, CPU_S, Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z,
                      Flag_C, CPU_Cycles})
        m.Add(v);
    m.Add(CPU_PC);
    m.Add(CPU_Memory);
    m.Add(PPU_Memory);
    m.Add(SPR_RAM);
    for (uint8_t v : {PPU_Ctrl1, PPU_Ctrl2, PPU_Status, Pad_Buttons})
        m.Add(v);
    m.Add(SPR_Addr);
    m.Add(VRAM_Addr);
    m.Add(VRAM_ReadSkip);
    m.Add(Pad_Shift);
    m.Add(DirtyGrid);
    m.Add(RedrawAll);
    m.Add(NameCache);
    m.Add(SpritesDrawn);
    m.Add(SpriteSaveX);
    m.Add(SpriteSaveY);
    m.Add(Sprite);
    for (int i = 0; i < 8; ++i)
        m.Add(Pat[i]);
    return m.h;
}

// The Double Buffering command without its settings write (the test writes
// no file); the Use Video Mask command writes none.
void ToggleDoubleBuffer() {
    DoubleBuffer = Bool16(!DoubleBuffer);
    Emu.Menu_Video_DobleBuff.SetChecked(DoubleBuffer != 0);
    Emu_SetupDisplay();
}

// A new colour in a palette entry, taken into the cache as a write of $3F03
// or $3F13 would take it.
void TurnPalette(int entry, int16_t colour) {
    PPU_Memory[entry] = colour;
    PPU_BuildTileCache();
}

// The changes made between frames, the same in both runs. Presses come from
// the run's options.
void Script(int64_t frame) {
    switch (frame) {
    case 300: Menu_Video_Mask_Click(); break;
    case 500: FrameSkip = 3; break;
    case 700: TurnPalette(0x3F01, 0x16); break;
    case 800: ToggleDoubleBuffer(); break; // off
    case 950: TurnPalette(0x3F12, 0x2A); break;
    case 1100: ToggleDoubleBuffer(); break; // on again
    case 1200: FrameSkip = 0; break;
    case 1400: Menu_Video_Mask_Click(); break;
    case 1500: FrameSkip = 10; break;
    case 1600: TurnPalette(0x3F00, 0x21); break;
    case 1800: FrameSkip = 1; break;
    case 1900: Menu_Video_Mask_Click(); break;
    case 2100: TurnPalette(0x3F13, 0x30); break;
    case 2200: FrameSkip = 2; break;
    default: break;
    }
}

const char* const kPresses =
    " --press 40:start --press 45: --press 120:right --press 180:a,down --press 240: --press "
    "600:left,b --press 640: --press 1000:up,select --press 1050: --press 1300:right,a --press "
    "1700:start --press 1702: --press 2000:down --press 2300:";

// nestest runs its checks on Start and A, and stops at its first decimal-mode
// instruction, which this machine does not have: it only moves its cursor.
const char* const kCursorPresses =
    " --press 120:select --press 130: --press 300:down --press 310: --press 600:up --press 610: "
    "--press 900:down --press 905: --press 1400:select --press 1410:";

struct EquivalenceCase {
    std::string name;
    std::string path;
    std::string args; // quillaro-run options before the presses
    const char* presses = kPresses;
};

void PrintTo(const EquivalenceCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the case with the given switch in a child; the records go into the
// shared array. Returns the child's process id.
pid_t RunInChild(const EquivalenceCase& c, bool skip, Record* records) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: anything that goes wrong is its exit status.
    Render_SkipUnchanged = skip;
    std::vector<std::string> argv;
    {
        std::string args = c.args + c.presses;
        size_t start = 0;
        while (start < args.size()) {
            const size_t end = args.find(' ', start);
            const std::string word = args.substr(start, end - start);
            if (!word.empty()) argv.push_back(word);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    argv.push_back(c.path);
    RunOptions options;
    bool help = false;
    std::string error;
    if (!Run_ParseArguments(argv, options, help, error)) _exit(4);
    options.frames = kFrames;
    uint64_t hiddenHash = 0, hiddenGeneration = ~uint64_t{0};
    options.afterFrame = [&](int64_t frame) {
        Record& r = records[frame - 1];
        Hasher shown;
        shown.Add(Pant[0]);
        r.shown = shown.h;
        // The hidden screen is large; hash it again only once drawn on.
        if (Pant[1].Generation() != hiddenGeneration) {
            Hasher hidden;
            hidden.Add(Pant[1]);
            hiddenHash = hidden.h;
            hiddenGeneration = Pant[1].Generation();
        }
        r.hidden = hiddenHash;
        r.machine = MachineHash();
        Script(frame);
    };
    Run_Backend().endHook = [] { _exit(3); };
    const RunResult result = Run_Cartridge(options);
    _exit(result.loaded && result.frames == kFrames ? 0 : 5);
}

class DrawingOnlyWhatChanged : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(DrawingOnlyWhatChanged, LeavesEveryFrameAsDrawingEverything) {
    const EquivalenceCase& c = GetParam();
    if (!fs::exists(c.path)) GTEST_SKIP() << c.path << " is not on this machine";

    const size_t bytes = 2 * kFrames * sizeof(Record);
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    std::memset(shared, 0, bytes);
    Record* everything = static_cast<Record*>(shared);
    Record* changed = everything + kFrames;

    const pid_t a = RunInChild(c, false, everything);
    const pid_t b = RunInChild(c, true, changed);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int statusA = -1, statusB = -1;
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    // Exit status 3: the program ended on a message; 4: bad options; 5: it
    // did not load or run all its frames.
    ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0)
        << "the run drawing everything ended with status " << WEXITSTATUS(statusA);
    ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0)
        << "the run drawing only changes ended with status " << WEXITSTATUS(statusB);

    int differences = 0;
    for (int64_t f = 0; f < kFrames && differences < 5; ++f) {
        const Record& x = everything[f];
        const Record& y = changed[f];
        const bool same = x.shown == y.shown && x.hidden == y.hidden && x.machine == y.machine;
        if (!same) ++differences;
        EXPECT_TRUE(same) << "after frame " << f + 1 << ":"
                          << (x.shown != y.shown ? " Pant(0)" : "")
                          << (x.hidden != y.hidden ? " Pant(1)" : "")
                          << (x.machine != y.machine ? " machine state" : "") << " differ";
    }
    // The run did draw: a record of all zeros would compare equal too.
    EXPECT_NE(everything[kFrames - 1].machine, 0u);
    munmap(shared, bytes);
}

std::vector<EquivalenceCase> Cases() {
    std::vector<EquivalenceCase> cases;
    const std::string roms = QUILLARO_ROM_DIR;
    for (const char* rom :
         {"vblank", "upload", "text", "sprites", "joypad", "banks32", "mapper3", "demo"}) {
        const std::string path = roms + "/" + rom + ".nes";
        cases.push_back({std::string(rom), path, "--double-buffer"});
        // Started with double buffering off: the start-up text is "0", so
        // every set-up leaves the change cache of the background in use.
        cases.push_back({std::string(rom) + "_setup_keeps_cache", path, "--mask"});
    }
    for (const char* file : {"nestest.nes", "nes15-NTSC.nes", "SPRITE.NES"}) {
        std::string name = "public_" + fs::path(file).stem().string();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        cases.push_back({name, std::string(QUILLARO_PUBLIC_ROMS) + "/" + file, "--double-buffer",
                         name == "public_nestest" ? kCursorPresses : kPresses});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cartridges, DrawingOnlyWhatChanged, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
