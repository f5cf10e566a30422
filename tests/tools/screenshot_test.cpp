// The desktop program's "Save Screenshot" writes the very pixels that
// quillaro-run's --png writes for the same frame of the same run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/loadrom.h"
#include "frontend/video/screenshot.h"
#include "platform/png.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

// Plays each case twice, once in a quillaro-run process that writes a PNG and once through
// Run_Cartridge in the test process, where the desktop's screenshot command then saves what that
// run left on the screen. Both files are read back and compared pixel by pixel. The same option
// list feeds both runs, so they cannot drift apart, and the screenshot has to be taken right after
// the in-process run.
struct SameFrameCase {
    const char* cartridge;
    std::vector<std::string> options; // quillaro-run's, before --png
    const char* stem;                 // what the picture is named after
};

class DesktopScreenshot : public ::testing::TestWithParam<SameFrameCase> {};

TEST_P(DesktopScreenshot, HasTheRunnersPixelsForTheSameFrame) {
    const SameFrameCase& c = GetParam();
    ScratchFolder scratch("screenshot");
    const std::string cartridge = std::string(QUILLARO_ROM_DIR) + "/" + c.cartridge;
    const std::string runnerPng = scratch.Path() + "/runner.png";

    std::string command = ShellQuoted(QUILLARO_RUN);
    // Quoted one by one for the shell; the in-process run below gets the same strings unquoted.
    for (const std::string& o : c.options)
        command += " " + ShellQuoted(o);
    command += " --png " + ShellQuoted(runnerPng) + " " + ShellQuoted(cartridge);
    const ProcessResult run = RunProcess(command);
    ASSERT_EQ(run.status, 0) << run.output;

    // The same run in this process, then the desktop program's command.
    std::vector<std::string> args = c.options;
    args.push_back(cartridge);
    RunOptions options;
    bool help = false;
    std::string error;
    ASSERT_TRUE(Run_ParseArguments(args, options, help, error)) << error;
    ASSERT_TRUE(Run_Cartridge(options).loaded);
    Screenshot_SetPicturesFolder([&] { return scratch.Path() + "/Pictures"; });
    Menu_Video_Screenshot_Click();
    // The function set above refers to scratch, which is gone when the test ends, so it must not
    // stay installed.
    Screenshot_SetPicturesFolder(nullptr);

    const std::string shots = scratch.Path() + "/Pictures/Quillaro";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(shots))
        files.push_back(entry.path());
    // The rest of the name is not fixed here, so the file is found by listing the folder, which
    // has to hold just this one.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind(std::string(c.stem) + "-", 0), 0u)
        << files[0].filename();

    PngImage desktop, runner;
    ASSERT_TRUE(Png_Read(files[0].string(), desktop, error)) << error;
    ASSERT_TRUE(Png_Read(runnerPng, runner, error)) << error;
    ASSERT_EQ(desktop.width, 256);
    ASSERT_EQ(desktop.height, 240);
    ASSERT_EQ(runner.width, desktop.width);
    ASSERT_EQ(runner.height, desktop.height);
    for (size_t i = 0; i < desktop.pixels.size(); ++i) {
        // Stops at the first difference and turns the index into a position: 300 is (44, 1).
        ASSERT_EQ(desktop.pixels[i], runner.pixels[i])
            << "first difference at (" << i % 256 << ", " << i / 256 << ")";
    }
    // Not an empty picture that any run would match.
    size_t black = 0;
    for (uint32_t p : desktop.pixels)
        black += p == 0;
    EXPECT_LT(black, desktop.pixels.size());
}

// The rows also cover button presses, double buffering with masks, and frame skipping, where the
// picture still has to be the same on both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopScreenshot,
    ::testing::Values(
        SameFrameCase{"demo.nes", {"--frames", "90", "--press", "10:right", "--press", "60:"},
                      "DEMO"},
        SameFrameCase{"sprites.nes", {"--frames", "45", "--double-buffer", "--mask"}, "SPRITES"},
        SameFrameCase{"text.nes", {"--frames", "31", "--frameskip", "2"}, "TEXT"}));

} // namespace
