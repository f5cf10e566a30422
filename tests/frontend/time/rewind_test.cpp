// Rewind: the frames shown while rewinding are the frames shown while
// playing, newest first; the game goes on from the frame shown as it was
// then; what is kept is emptied by a state load and another cartridge; and
// ten minutes of a moving game fit the memory reserved.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/time/movie.h"
#include "frontend/time/rewind.h"
#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "tests/common/scoped_env.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/test_roms.h"
#include "tests/savestate/machine_snapshot.h"
#include "tools/runner.h"

namespace {

const Surface& Shown() {
    return Pant[1].Shown ? Pant[1] : Pant[0];
}

uint64_t ShownHash() {
    return Run_PictureHash(Shown());
}

// The wait between two frames shown while rewinding is a plain function;
// the tests hand it a closure.
std::function<void()>& WaitHook() {
    static std::function<void()> hook;
    return hook;
}
void CallWaitHook() {
    if (WaitHook()) WaitHook()();
}

class RewindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Rewind_SetMinutes(1);
        Rewind_WaitForNextFrame = CallWaitHook;
    }
    void TearDown() override {
        Rewind_Hold(false);
        Rewind_SetMinutes(0);
        WaitHook() = nullptr;
        Run_Backend().endHook = nullptr;
    }
    RunResult Run(RunOptions options) {
        Run_Backend().endHook = [] { FAIL() << "the program ended"; };
        return Run_Cartridge(options);
    }
};

struct Display {
    const char* name;
    bool doubleBuffer;
    int16_t frameSkip;
};

class RewindFrames : public RewindTest, public ::testing::WithParamInterface<Display> {};

void PrintTo(const Display& d, std::ostream* os) {
    *os << d.name;
}

// Played to frame 150 with buttons changing on the way (the demo moves its
// sprite by them), then rewound 120 frames and let go.
TEST_P(RewindFrames, AreTheFramesShownWhilePlayingNewestFirstAndTheGameGoesOnFromTheLast) {
    const Display& d = GetParam();
    RunOptions options;
    options.cartridge = RomPath("demo");
    options.frames = 190;
    options.doubleBuffer = d.doubleBuffer;
    options.frameSkip = d.frameSkip;
    // From frame 130 on the buttons are frame 30's again, so that the game
    // let go at frame 30 plays its next frame as it did then.
    options.presses = {{0, 0}, {12, 0x80}, {40, 0x81}, {41, 0x80}, {70, 0x10},
                       {100, 0x40}, {101, 0x00}, {130, 0x80}};
    constexpr int64_t kHoldAt = 150, kBack = 120;
    std::map<int64_t, uint64_t> played;
    std::map<int64_t, MachineSnapshot> machines;
    std::vector<uint64_t> rewound;
    MachineSnapshot afterRelease;
    bool released = false;
    options.afterFrame = [&](int64_t frame) {
        if (!released) {
            played[frame] = ShownHash();
            if (frame == kHoldAt - kBack + 1) machines[frame] = MachineSnapshot::Take(false);
        }
        if (frame == kHoldAt) Rewind_Hold(true);
        if (frame == kHoldAt + 1) afterRelease = MachineSnapshot::Take(false);
    };
    WaitHook() = [&] {
        rewound.push_back(ShownHash());
        if (static_cast<int64_t>(rewound.size()) == kBack) {
            Rewind_Hold(false);
            released = true;
        }
    };
    const RunResult r = Run(options);
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(rewound.size(), static_cast<size_t>(kBack));
    int differing = 0;
    for (int64_t i = 0; i < kBack; ++i) {
        const int64_t frame = kHoldAt - 1 - i;
        if (rewound[static_cast<size_t>(i)] != played[frame] && differing++ == 0)
            ADD_FAILURE() << "the picture shown " << i + 1 << " frames back is not frame " << frame
                          << "'s";
    }
    EXPECT_EQ(differing, 0);
    // The pictures did change over those frames, so the comparison means something.
    EXPECT_NE(played[kHoldAt - 1], played[kHoldAt - kBack]);
    // Let go on frame 30's picture: one frame later the machine is what it
    // was at frame 31.
    EXPECT_EQ(afterRelease.DifferenceFrom(machines[kHoldAt - kBack + 1]), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, RewindFrames,
                         ::testing::Values(Display{"single", false, 0},
                                           Display{"double_buffer", true, 0},
                                           Display{"frame_skip_2", false, 2}),
                         [](const ::testing::TestParamInfo<Display>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RewindTest, AStateLoadedEmptiesWhatIsKeptAndSoDoesAnotherCartridge) {
    ScratchFolder dir("rewind-states");
    ScopedEnv data("XDG_DATA_HOME", dir.Path());
    RunOptions options;
    options.cartridge = RomPath("demo");
    options.frames = 120;
    int64_t keptBefore = -1, keptAfter = -1;
    options.afterFrame = [&](int64_t frame) {
        if (frame == 40) Menu_Emu_SaveState_Click();
        if (frame == 100) {
            keptBefore = Rewind_FramesKept();
            Menu_Emu_LoadState_Click();
        }
        if (frame == 110) keptAfter = Rewind_FramesKept();
    };
    ASSERT_TRUE(Run(options).loaded);
    // The runner's frame hook runs before the end of its frame is kept.
    EXPECT_EQ(keptBefore, 99);
    EXPECT_EQ(keptAfter, 9) << "the frames since the load only";
    EXPECT_TRUE(Run_Backend().messages.empty());

    // The next cartridge starts with nothing kept of the last.
    options.cartridge = RomPath("joypad");
    options.frames = 20;
    options.afterFrame = [&](int64_t frame) {
        if (frame == 5) keptAfter = Rewind_FramesKept();
    };
    ASSERT_TRUE(Run(options).loaded);
    EXPECT_EQ(keptAfter, 4);
}

TEST_F(RewindTest, AMinuteOfAMovingGameIsKeptWithinWhatWasReserved) {
    RunOptions options;
    options.cartridge = RomPath("demo");
    options.frames = 60 * 60 + 90;
    for (int64_t f = 0; f < options.frames; f += 37)
        options.presses.push_back({f, static_cast<uint8_t>((f * 7) & 0xF3)});
    ASSERT_TRUE(Run(options).loaded);
    EXPECT_GE(Rewind_FramesKept(), 60 * 60);
    EXPECT_LE(Rewind_FramesKept(), 60 * 60 + kRewindStateFrames);
    EXPECT_LE(Rewind_BytesKept(), Rewind_BytesReserved());
    // Ten minutes reserve at most 32 MB.
    Rewind_SetMinutes(10);
    EXPECT_LE(Rewind_BytesReserved(), size_t{32} << 20);
}

TEST_F(RewindTest, TurnedOffKeepsNothingAndSetsNoHook) {
    Rewind_SetMinutes(0);
    EXPECT_EQ(Rewind_BytesReserved(), 0u);
    EXPECT_EQ(Pad_ReadHook, nullptr);
    RunOptions options;
    options.cartridge = RomPath("demo");
    options.frames = 40;
    ASSERT_TRUE(Run(options).loaded);
    EXPECT_EQ(Rewind_FramesKept(), 0);
    Rewind_Hold(true);
    EXPECT_FALSE(Rewind_Held()) << "Backspace does nothing with rewind off";
}

// Rewinding while a movie records takes the movie back with the game: a
// rerecord, and the movie replays to the machine the recording ended on.
TEST_F(RewindTest, RewindingWhileRecordingIsARerecordAndTheMovieReplaysToTheSameEnd) {
    RunOptions options;
    options.cartridge = RomPath("demo");
    options.frames = 160;
    options.record = "unused.movie"; // the text is returned, not written
    options.presses = {{0, 0}, {10, 0x80}, {50, 0x10}, {90, 0x41}, {120, 0x20}};
    int shown = 0;
    options.afterFrame = [&](int64_t frame) {
        if (frame == 100) Rewind_Hold(true);
    };
    WaitHook() = [&] {
        if (++shown == 40) Rewind_Hold(false);
    };
    const RunResult recorded = Run(options);
    ASSERT_TRUE(recorded.loaded);
    ASSERT_EQ(shown, 40);
    const MachineSnapshot end = MachineSnapshot::Take(false);
    Movie movie;
    int line = 0;
    ASSERT_EQ(Movie_Read(recorded.recordedMovie, ROM_PlacedChecksum, movie, line),
              MovieError::None)
        << line;
    EXPECT_EQ(movie.rerecords, 1u);
    // 100 frames, back to frame 60, and 60 more.
    EXPECT_EQ(movie.input.size(), 120u);

    ScratchFolder dir("rewind-movie");
    const std::string path = dir.Path() + "/m.movie";
    std::ofstream(path, std::ios::binary) << recorded.recordedMovie;
    RunOptions replay;
    replay.cartridge = options.cartridge;
    replay.replay = path;
    const RunResult played = Run(replay);
    EXPECT_EQ(played.movieError, "");
    EXPECT_EQ(played.desyncFrame, -1);
    EXPECT_EQ(played.frames, 120);
    EXPECT_EQ(MachineSnapshot::Take(false).DifferenceFrom(end), "");
}

} // namespace
