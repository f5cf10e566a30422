// A state saved and loaded again must change nothing: for every test
// cartridge, run A frames, save, run B frames; load, run the same B frames
// again: both screens and the whole machine are what they were after the
// first B frames, byte for byte. In one process through the runner's frame
// hook, and across processes through quillaro-run's --save-state and
// --load-state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/time/savestate.h"
#include "ppu/io.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/test_roms.h"
#include "tests/savestate/machine_snapshot.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

struct Press {
    int64_t frame;
    uint8_t buttons;
};

// Buttons held from a frame on; chosen so that every cartridge sees them
// change before and after the save (the demo moves, changes colours and
// resets; the joypad cartridge shows every bit).
const std::vector<Press> kPresses = {{0, 0},     {20, 0x80}, {45, 0x81}, {70, 0x00},
                                     {95, 0x10}, {120, 0x48}, {150, 0x08}, {152, 0x00},
                                     {175, 0x22}, {210, 0x00}};

uint8_t ButtonsAt(int64_t frame) {
    uint8_t b = 0;
    for (const Press& p : kPresses)
        if (p.frame <= frame) b = p.buttons;
    return b;
}

struct Case {
    std::string rom;
    std::string options; // quillaro-run options
    int16_t frameSkip;
    bool doubleBuffer, mask;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.rom << (c.doubleBuffer ? "_double_buffer" : "") << (c.mask ? "_mask" : "")
        << "_skip" << c.frameSkip;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const char* rom :
         {"vblank", "upload", "text", "sprites", "joypad", "banks32", "mapper3", "demo"}) {
        cases.push_back({rom, "--double-buffer", 0, true, false});
        // A frame skip that leaves the frame counter mid-way at the save.
        cases.push_back({rom, "--mask --frameskip 3", 3, false, true});
    }
    return cases;
}

class SaveAndLoad : public ::testing::TestWithParam<Case> {};

TEST_P(SaveAndLoad, InOneProcessChangesNothing) {
    const Case& c = GetParam();
    constexpr int64_t kA = 97, kB = 83; // the second pass covers frames 98 to 180 again
    RunOptions options;
    options.cartridge = RomPath(c.rom);
    options.frames = kA + 2 * kB;
    options.frameSkip = c.frameSkip;
    options.doubleBuffer = c.doubleBuffer;
    options.mask = c.mask;

    std::vector<uint8_t> saved;
    MachineSnapshot atSave, first, second;
    StateError refusal = StateError::Corrupt;
    options.afterFrame = [&](int64_t frame) {
        if (frame == kA) {
            atSave = MachineSnapshot::Take();
            MachineState state;
            SaveState_Capture(state);
            SaveState_Encode(state, ROM_PlacedChecksum, saved);
        } else if (frame == kA + kB) {
            first = MachineSnapshot::Take();
            MachineState state;
            refusal = SaveState_Decode(saved.data(), saved.size(), ROM_PlacedChecksum, state);
            if (refusal == StateError::None) SaveState_Apply(state);
        } else if (frame == kA + 2 * kB) {
            second = MachineSnapshot::Take();
        }
        // The same buttons on the same frames in both passes; from the load
        // on, the machine is back at frame kA.
        const int64_t logical = frame < kA + kB ? frame : frame - kB;
        Pad_Buttons = ButtonsAt(logical);
    };
    Run_Backend().endHook = [] { FAIL() << "the program ended"; };
    const RunResult result = Run_Cartridge(options);
    Run_Backend().endHook = nullptr;
    ASSERT_TRUE(result.loaded) << result.text;
    ASSERT_EQ(result.frames, kA + 2 * kB);
    ASSERT_EQ(refusal, StateError::None);
    ASSERT_FALSE(first.parts.empty());
    EXPECT_EQ(second.DifferenceFrom(first), "") << "after the load and " << kB << " frames";
    // The B frames did change the machine, so the comparison means something.
    EXPECT_NE(first.DifferenceFrom(atSave), "");
    EXPECT_LT(saved.size(), 128u * 1024u) << "the state file";
}

// quillaro-run's arguments for the presses of frames [from, to), counted
// from `from`.
std::string PressArgs(int64_t from, int64_t to) {
    static const char* const kNames[8] = {"a", "b", "select", "start", "up", "down", "left",
                                          "right"};
    auto list = [](uint8_t b) {
        std::string s;
        for (int bit = 0; bit < 8; ++bit)
            if (b & (1u << bit)) s += (s.empty() ? "" : ",") + std::string(kNames[bit]);
        return s;
    };
    std::string args = " --press 0:" + list(ButtonsAt(from));
    for (const Press& p : kPresses)
        if (p.frame > from && p.frame < to)
            args += " --press " + std::to_string(p.frame - from) + ":" + list(p.buttons);
    return args;
}

TEST_P(SaveAndLoad, AcrossTwoRunsOfTheRunnerGoesOnExactly) {
    const Case& c = GetParam();
    ScratchFolder dir("state-runs");
    const std::string d = dir.Path() + "/";
    const std::string run = ShellQuoted(QUILLARO_RUN) + " " + c.options;
    const std::string rom = " " + ShellQuoted(RomPath(c.rom));
    constexpr int64_t kA = 88, kB = 101;

    const ProcessResult whole =
        RunProcess(run + " --frames " + std::to_string(kA + kB) + PressArgs(0, kA + kB) +
                   " --png " + d + "whole.png --png-hidden " + d + "whole-hidden.png" +
                   " --save-state " + d + "whole.state" + rom);
    ASSERT_EQ(whole.status, 0) << whole.output;
    const ProcessResult before = RunProcess(run + " --frames " + std::to_string(kA) +
                                            PressArgs(0, kA) + " --save-state " + d + "a.state" +
                                            rom);
    ASSERT_EQ(before.status, 0) << before.output;
    const ProcessResult after =
        RunProcess(run + " --load-state " + d + "a.state --frames " + std::to_string(kB) +
                   PressArgs(kA, kA + kB) + " --png " + d + "after.png --png-hidden " + d +
                   "after-hidden.png --save-state " + d + "after.state" + rom);
    ASSERT_EQ(after.status, 0) << after.output;

    EXPECT_TRUE(FileBytes(d + "whole.png") == FileBytes(d + "after.png")) << "Pant(0) differs";
    EXPECT_TRUE(FileBytes(d + "whole-hidden.png") == FileBytes(d + "after-hidden.png"))
        << "Pant(1) differs";
    // The state files hold the whole machine, so equal files are equal machines.
    const std::string a = FileBytes(d + "whole.state"), b = FileBytes(d + "after.state");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the machine after " << kA + kB << " frames differs";
    EXPECT_FALSE(a == FileBytes(d + "a.state")) << "the frames after the save changed nothing";
}

INSTANTIATE_TEST_SUITE_P(TestCartridges, SaveAndLoad, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.rom + (info.param.doubleBuffer ? "_double_buffer"
                                                                              : "_mask_skip3");
                         });

} // namespace
