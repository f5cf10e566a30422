// Whole cartridges assembled from tests/roms, run for N frames exactly as
// quillaro-run runs them (same arguments, same load and frame loop). Each row
// checks the verdict a self-checking cartridge leaves at $0300, a few values
// the run must leave in memory, and a pinned hash of the shown screen.
//
// A picture that differs is written to <build>/tests/whole_cartridges/actual/ and
// compared with the baseline of the same name in tests/whole_cartridges/baselines/,
// so the change can be looked at. To accept a new picture, copy the actual
// PNG over the baseline and pin the hash printed with the failure.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "frontend/video/display.h"
#include "platform/png.h"
#include "ppu/io.h"
#include "tests/common/process.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

const std::string kRomDir = QUILLARO_ROM_DIR;
const std::string kPublicRomDir = QUILLARO_PUBLIC_ROMS;
const std::string kBaselineDir = QUILLARO_SOURCE_DIR "/tests/whole_cartridges/baselines";
const std::string kActualDir = QUILLARO_BINARY_DIR "/tests/whole_cartridges/actual";

// The verdict of a self-checking cartridge (tests/roms/cartridge.inc).
constexpr int kResult = 0x0300;
constexpr int kFailedCheck = 0x0301;
constexpr int kPass = 0xA5;

// Work RAM of joypad.s.
constexpr int kButtons = 0x0310;
constexpr int kHistory = 0x0320;

enum class Area { WorkRam, SpriteRam, VideoMemory };

struct Peek {
    Area area;
    int address;
    int value;
    const char* what;
};

struct CartridgeCase {
    const char* name; // row name and baseline file name
    const char* rom;
    const char* args; // quillaro-run options, separated by blanks
    bool selfChecking;
    std::vector<Peek> peeks;
    uint64_t hash;       // of Pant[0] after the last frame
    uint64_t hiddenHash; // of Pant[1]; 0 = not checked
};

// Test names already say which row failed.
void PrintTo(const CartridgeCase& c, std::ostream* os) {
    *os << c.name;
}

// The demo's fish is sprites 0-3; sprite 0 is its top-left tile. It starts
// at (120, 112), facing right, in open water from Y 72 to 160.
Peek FishX(int x) {
    return {Area::SpriteRam, 3, x, "fish X"};
}
Peek FishY(int y) {
    return {Area::SpriteRam, 0, y, "fish Y"};
}
Peek FishTile(int t) {
    return {Area::SpriteRam, 1, t, "fish top-left tile"};
}
Peek FishFlip(int a) {
    return {Area::SpriteRam, 2, a, "fish attributes"};
}
Peek FishBody(int c) {
    return {Area::VideoMemory, 0x3F11, c, "fish body colour ($3F11)"};
}
Peek Water(int c) {
    return {Area::VideoMemory, 0x3F10, c, "water colour ($3F10)"};
}
// The bubbles are sprites 4-11, taken in turn; Y 240 hides a free one.
Peek BubbleY(int i, int y) {
    return {Area::SpriteRam, 4 * (4 + i), y, "bubble Y"};
}
// Where "PAUSED" shows: row 11, column 13 of name table 0.
Peek PausedText(int c) {
    return {Area::VideoMemory, 0x2000 + 32 * 11 + 13, c, "first character of the pause text"};
}

const CartridgeCase kCases[] = {
    {"vblank", "vblank.nes", "--frames 40", true, {}, 0xDF82C47C6854593Cull, 0},
    {"upload", "upload.nes", "--frames 40", true, {}, 0x47C00A95CA9FEC05ull, 0},
    {"text", "text.nes", "--frames 30", true, {}, 0x6124993F351A91A5ull, 0},
    {"sprites", "sprites.nes", "--frames 30", true, {}, 0x03AB6E1FAD9AB0A3ull, 0},
    {"sprites_masked", "sprites.nes", "--frames 30 --mask", true, {}, 0xA369405E1F5A7CFBull, 0},
    {"joypad_idle",
     "joypad.nes",
     "--frames 20",
     true,
     {{Area::WorkRam, kButtons, 0x00, "buttons"}},
     0x9729C3F773B74C65ull,
     0},
    {"joypad_a_start_left",
     "joypad.nes",
     "--frames 20 --press 5:a,start,left",
     true,
     {{Area::WorkRam, kButtons, 0x49, "buttons"}},
     0x4A212E808E5B37ACull,
     0},
    {"joypad_other_five",
     "joypad.nes",
     "--frames 20 --press 5:b,select,up,down,right",
     true,
     {{Area::WorkRam, kButtons, 0xB6, "buttons"}},
     0x157ED5C3E31B1B5Cull,
     0},
    {"banks32", "banks32.nes", "--frames 30", true, {}, 0xC351AC90C0E4BEBCull, 0},
    {"mapper3", "mapper3.nes", "--frames 30", true, {}, 0x5E5C6363B60CFBBCull, 0},
    {"demo",
     "demo.nes",
     "--frames 60",
     false,
     {FishX(120), FishY(112), FishTile(4), FishFlip(0), FishBody(0x27), Water(0x11),
      BubbleY(0, 240), PausedText(' ')},
     0x4017A087C0B83916ull,
     0},
    // One pixel on the first frame held and one a frame, two a frame from
    // the ninth: 8 + 2 * 2 up and right in frames 10-19, then 20 * 2 right
    // while the D-pad stays held.
    {"demo_swim",
     "demo.nes",
     "--frames 60 --press 10:right,up --press 20:right --press 40:",
     false,
     {FishX(172), FishY(100), FishFlip(0)},
     0x3812049A0DE82E56ull,
     0},
    // Held long enough, the fish stops at the tank's left wall and top,
    // facing left: the tiles of each row swap and are mirrored.
    {"demo_walls",
     "demo.nes",
     "--frames 200 --press 10:left,up",
     false,
     {FishX(0), FishY(72), FishFlip(0x40), FishTile(5)},
     0x5EC9DC78D6F16126ull,
     0},
    // A press of one frame still moves one pixel.
    {"demo_taps",
     "demo.nes",
     "--frames 60 --press 10:right --press 11: --press 12:right --press 13: --press 14:down "
     "--press 15:",
     false,
     {FishX(122), FishY(113)},
     0x8C3DE385BFE7C216ull,
     0},
    // A twice: the third colour set; Select once: the second water.
    {"demo_colours_water",
     "demo.nes",
     "--frames 40 --press 10:a --press 11: --press 12:a --press 13: --press 14:select "
     "--press 15:",
     false,
     {FishBody(0x21), Water(0x1C)},
     0xE016678DBBD700D4ull,
     0},
    // B held from frame 10: bubbles at frames 10, 20 and 30 (and 40, just
    // blown), each rising a pixel a frame from the fish's mouth at Y 116.
    {"demo_bubbles",
     "demo.nes",
     "--frames 41 --press 10:b",
     false,
     {BubbleY(0, 86), BubbleY(1, 96), BubbleY(2, 106), BubbleY(3, 240)},
     0x632A9C3C3853B525ull,
     0},
    // Start pauses: "PAUSED" shows, the D-pad and B do nothing.
    {"demo_paused",
     "demo.nes",
     "--frames 40 --press 10:start --press 11: --press 12:right,b",
     false,
     {FishX(120), BubbleY(0, 240), PausedText('P')},
     0xE1C5AE4381C2E33Eull,
     0},
    // Start again resumes: the text goes, the fish swims.
    {"demo_resumed",
     "demo.nes",
     "--frames 40 --press 10:start --press 11: --press 20:start --press 21: --press 22:right "
     "--press 24:",
     false,
     {FishX(122), PausedText(' ')},
     0xC28F4633E632D616ull,
     0},
    // The dirty-block copy doubles the picture into the hidden screen.
    {"demo_double_buffer",
     "demo.nes",
     "--frames 60 --double-buffer",
     false,
     {},
     0x4017A087C0B83916ull,
     0x2D486373A863BB6Dull},
};

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

int PeekValue(const Peek& p) {
    switch (p.area) {
    case Area::WorkRam: return CPU_Memory[p.address];
    case Area::SpriteRam: return SPR_RAM[p.address];
    case Area::VideoMemory: return PPU_Memory[p.address];
    }
    return -1;
}

std::string Hex(uint64_t v, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

// A packed colour (red + 256 * green + 65536 * blue) as #RRGGBB.
std::string Colour(uint32_t c) {
    return "#" + Hex(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), 6);
}

// Runs the cartridge as quillaro-run would with these options. A program
// that ends on a message fails the test instead of ending the process.
RunResult RunLikeTheRunner(const std::string& path, const std::string& args) {
    std::vector<std::string> argv = Words(args);
    argv.push_back(path);
    RunOptions options;
    bool help = false;
    std::string error;
    EXPECT_TRUE(Run_ParseArguments(argv, options, help, error)) << error;
    Run_Backend().endHook = [] { throw ProgramEnded{}; };
    try {
        return Run_Cartridge(options);
    } catch (const ProgramEnded&) {
        const auto& m = Run_Backend().messages;
        ADD_FAILURE() << path << " ended on a message: "
                      << (m.empty() ? std::string("(none)")
                                    : m.back().caption + ": " + m.back().text);
        return {};
    }
}

// Fails unless the picture hashes to `expected`; then writes it into the
// build tree and describes how it differs from the baseline, if one is kept.
void ExpectPicture(const uint32_t* pixels, int width, int height, uint64_t expected,
                   const std::string& name, bool baselineKept = true) {
    const uint64_t actual = Run_PixelHash(pixels, size_t(width) * height);
    if (actual == expected) return;

    fs::create_directories(kActualDir);
    const std::string actualPath = kActualDir + "/" + name + ".png";
    Png_Write(actualPath, width, height, pixels);

    std::string difference = "no baseline is kept for it";
    const std::string baselinePath = kBaselineDir + "/" + name + ".png";
    PngImage baseline;
    std::string error;
    if (!baselineKept) {
    } else if (!Png_Read(baselinePath, baseline, error)) {
        difference = "no baseline (" + error + ")";
    } else if (baseline.width != width || baseline.height != height) {
        difference = "the baseline is " + std::to_string(baseline.width) + " x " +
                     std::to_string(baseline.height);
    } else {
        size_t count = 0, first = 0;
        for (size_t i = 0; i < baseline.pixels.size(); ++i)
            if (pixels[i] != baseline.pixels[i] && count++ == 0) first = i;
        if (count == 0) {
            difference = "the baseline equals the picture: pin its hash";
        } else {
            difference = std::to_string(count) + " pixels differ from the baseline " +
                         baselinePath + ", the first at (" + std::to_string(first % width) + ", " +
                         std::to_string(first / width) + "): " + Colour(baseline.pixels[first]) +
                         " expected, " + Colour(pixels[first]) + " shown";
        }
    }
    ADD_FAILURE() << name << ": picture hash 0x" << Hex(actual, 16) << ", pinned 0x"
                  << Hex(expected, 16) << "; " << difference
                  << "\n  the picture shown: " << actualPath;
}

void ExpectPicture(const Surface& screen, uint64_t expected, const std::string& name) {
    ExpectPicture(screen.Pixels(), screen.Width(), screen.Height(), expected, name);
}

class WholeCartridge : public ::testing::TestWithParam<CartridgeCase> {};

TEST_P(WholeCartridge, LeavesItsResultAndPicture) {
    const CartridgeCase& c = GetParam();
    const std::string path = kRomDir + "/" + c.rom;
    const RunResult result = RunLikeTheRunner(path, c.args);
    ASSERT_TRUE(result.loaded) << result.caption << ": " << result.text;

    if (c.selfChecking) {
        EXPECT_EQ(CPU_Memory[kResult], kPass)
            << c.rom << " reports failed check " << CPU_Memory[kFailedCheck]
            << " (the checks are listed at the top of tests/roms/"
            << fs::path(c.rom).stem().string() << ".s)";
    }
    for (const Peek& p : c.peeks)
        EXPECT_EQ(PeekValue(p), p.value) << p.what;

    ExpectPicture(Pant[0], c.hash, c.name);
    if (c.hiddenHash != 0) ExpectPicture(Pant[1], c.hiddenHash, std::string(c.name) + "_hidden");
}

// The baselines are what a reader looks at; they must show what is pinned.
TEST_P(WholeCartridge, BaselineShowsThePinnedPicture) {
    const CartridgeCase& c = GetParam();
    const auto check = [](const std::string& name, uint64_t hash) {
        PngImage image;
        std::string error;
        ASSERT_TRUE(Png_Read(kBaselineDir + "/" + name + ".png", image, error)) << error;
        EXPECT_EQ(Run_PixelHash(image.pixels.data(), image.pixels.size()), hash) << name;
    };
    check(c.name, c.hash);
    if (c.hiddenHash != 0) check(std::string(c.name) + "_hidden", c.hiddenHash);
}

INSTANTIATE_TEST_SUITE_P(Cartridges, WholeCartridge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each press counts from the frame it names: the cartridge records what its
// NMI read in each of the first 32 frames, and nothing is held after 23.
TEST(JoypadCartridge, SeesEachPressFromItsFrame) {
    // Given out of order; of two presses on one frame the later one holds.
    RunLikeTheRunner(kRomDir + "/joypad.nes",
                     "--frames 24 --press 12:start --press 5:up,right --press 9: --press 12:a,b");
    for (int frame = 0; frame < 32; ++frame) {
        int expected = 0;
        if (frame >= 5 && frame < 9) expected = 0x90;
        if (frame >= 12 && frame < 24) expected = 0x03;
        EXPECT_EQ(CPU_Memory[kHistory + frame], expected) << "frame " << frame;
    }
}

// The demo answers at once. Pressed from frame 10, each button has changed
// the picture drawn in frame 12 (a sprite reaches the screen a frame after
// the palette and the name table), and a direction has moved the fish a
// pixel for each of frames 10 and 11, whose sprites are in sprite memory.
TEST(DemoCartridge, AnswersEachButtonWithinAFewFrames) {
    const std::string demo = kRomDir + "/demo.nes";
    const auto picture = [] {
        return Run_PixelHash(Pant[0].Pixels(), size_t(Pant[0].Width()) * Pant[0].Height());
    };
    ASSERT_TRUE(RunLikeTheRunner(demo, "--frames 13").loaded);
    const uint64_t untouched = picture();
    const int x = SPR_RAM[3], y = SPR_RAM[0];

    struct Answer {
        const char* button;
        int dx, dy; // the fish's least move, in pixels
    };
    const Answer answers[] = {
        {"right", 2, 0}, {"left", -2, 0}, {"down", 0, 2}, {"up", 0, -2},
        {"a", 0, 0},     {"b", 0, 0},     {"select", 0, 0}, {"start", 0, 0},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.button);
        ASSERT_TRUE(
            RunLikeTheRunner(demo, std::string("--frames 13 --press 10:") + a.button).loaded);
        EXPECT_NE(picture(), untouched) << "the picture did not change";
        const int dx = SPR_RAM[3] - x, dy = SPR_RAM[0] - y;
        if (a.dx > 0) {
            EXPECT_GE(dx, a.dx);
        }
        if (a.dx < 0) {
            EXPECT_LE(dx, a.dx);
        }
        if (a.dx == 0) {
            EXPECT_EQ(dx, 0);
        }
        if (a.dy > 0) {
            EXPECT_GE(dy, a.dy);
        }
        if (a.dy < 0) {
            EXPECT_LE(dy, a.dy);
        }
        if (a.dy == 0) {
            EXPECT_EQ(dy, 0);
        }
    }
}

// Public cartridge images, when this machine has them: quillaro-run must run
// them for 60 frames without ending on a message and show the picture seen
// when the hash was pinned. Each runs in a process of its own, because what
// they show depends on the state an earlier cartridge left; no picture of
// them is kept in the repository.
struct PublicCase {
    const char* file;
    uint64_t hash;
};

void PrintTo(const PublicCase& c, std::ostream* os) {
    *os << c.file;
}

class PublicCartridge : public ::testing::TestWithParam<PublicCase> {};

TEST_P(PublicCartridge, RunsAndShowsItsPicture) {
    const PublicCase& c = GetParam();
    const std::string path = kPublicRomDir + "/" + c.file;
    if (!fs::exists(path)) GTEST_SKIP() << path << " is not on this machine";

    const std::string name = "public_" + fs::path(c.file).stem().string();
    fs::create_directories(kActualDir);
    const std::string png = kActualDir + "/" + name + ".png";
    const ProcessResult run = RunProcess(ShellQuoted(QUILLARO_RUN) + " --frames 60 --png " +
                                         ShellQuoted(png) + " " + ShellQuoted(path));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(LastLine(run.output).rfind("frames=60 ", 0), 0u) << run.output;

    PngImage picture;
    std::string error;
    ASSERT_TRUE(Png_Read(png, picture, error)) << error;
    ExpectPicture(picture.pixels.data(), picture.width, picture.height, c.hash, name, false);
}

const PublicCase kPublicCases[] = {
    {"nestest.nes", 0xD2E25934865A9DDFull},
    {"nes15-NTSC.nes", 0xDDB1C805E0F1D319ull},
    {"SPRITE.NES", 0x00BDB252BB904BBCull},
};

INSTANTIATE_TEST_SUITE_P(Public, PublicCartridge, ::testing::ValuesIn(kPublicCases),
                         [](const auto& info) {
                             std::string name = fs::path(info.param.file).stem().string();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

} // namespace
