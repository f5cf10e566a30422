#include "frontend/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frontend_fixture.h"

namespace {

// Frame n of a count started at `start`, exactly: 39,375,000 / 655,171 frames
// per second is 655,171 * 8,000 / 315 ns per frame.
int64_t Exact(int64_t start, int64_t n) {
    return start + static_cast<int64_t>((static_cast<__int128>(n) * 655171 * 8000) / 315);
}

// A clock that moves only when told to; a wait that lets it run to the time
// asked for, or at most `step` of the way when an event ends it early.
struct FakeTime {
    int64_t now = 1'000'000'000'000;
    std::vector<int64_t> waits; // the times asked for
    int64_t step = 0;           // 0: each wait lasts until its time
    int clockReads = 0;

    Pacer Make() {
        return Pacer([this] { return ++clockReads, now; },
                     [this](int64_t due) {
                         waits.push_back(due);
                         now = step > 0 && due - now > step ? now + step : due;
                     });
    }
};

TEST(PacerTest, TenThousandFramesAtTheExactRateWithoutDrift) {
    // Frames taking no time, and frames taking most of a frame: the waits end
    // on the same exact times.
    for (int64_t work : {int64_t{0}, int64_t{1'234'567}, int64_t{16'000'000}}) {
        SCOPED_TRACE(work);
        FakeTime t;
        Pacer pacer = t.Make();
        pacer.Restart();
        const int64_t start = t.now;
        for (int64_t n = 1; n <= 10000; ++n) {
            t.now += work;
            pacer.FrameDone();
            ASSERT_EQ(t.now, Exact(start, n)) << "frame " << n;
        }
        EXPECT_EQ(t.waits.size(), 10000u);
        EXPECT_EQ(pacer.Restarts(), 0);
        // 10,000 frames are 166.392634920 s, to the nanosecond.
        EXPECT_EQ(t.now - start, 166'392'634'920);
    }
}

TEST(PacerTest, ALongStallCountsAgainFromNowWithoutABurst) {
    FakeTime t;
    Pacer pacer = t.Make();
    pacer.Restart();
    for (int n = 0; n < 100; ++n)
        pacer.FrameDone();
    // A debugger stop or a window drag of two seconds.
    t.now += 2'000'000'000;
    const int64_t resumed = t.now;
    const size_t waitsBefore = t.waits.size();
    pacer.FrameDone(); // the frame that was held up: no wait, a new count
    EXPECT_EQ(t.waits.size(), waitsBefore);
    EXPECT_EQ(pacer.Restarts(), 1);
    // Every following frame waits for its own time, counted from the stall.
    for (int64_t n = 1; n <= 5; ++n) {
        pacer.FrameDone();
        EXPECT_EQ(t.waits.back(), Exact(resumed, n));
        EXPECT_EQ(t.now, Exact(resumed, n));
    }
    EXPECT_EQ(t.waits.size(), waitsBefore + 5);
}

TEST(PacerTest, LessThanAFrameLateKeepsTheCount) {
    FakeTime t;
    Pacer pacer = t.Make();
    pacer.Restart();
    const int64_t start = t.now;
    pacer.FrameDone();
    // The second frame ends 10 ms after its time: it does not wait, and the
    // third is still due on the first count's time.
    t.now = Exact(start, 2) + 10'000'000;
    pacer.FrameDone();
    EXPECT_EQ(t.waits.size(), 1u);
    pacer.FrameDone();
    EXPECT_EQ(t.now, Exact(start, 3));
    EXPECT_EQ(pacer.Restarts(), 0);
}

// How late a frame may end before counting starts again: up to one frame
// period the count is kept; past it (a host one to two frames behind, as
// well as a long stall) the count starts again from now, so the next frame
// waits its full period and no burst of frames follows.
TEST(PacerTest, LatenessAroundOneFramePeriod) {
    const int64_t period = Exact(0, 1); // 16,683,217 ns, rounded down
    struct Row {
        const char* what;
        int64_t late; // past the second frame's time
        bool restarts;
    };
    const Row rows[] = {
        {"10 ms", 10'000'000, false},
        {"exactly one period", Pacer::kCycleNs / Pacer::kCycleFrames, false},
        {"one period and a nanosecond", Pacer::kCycleNs / Pacer::kCycleFrames + 1, true},
        {"25 ms", 25'000'000, true},
        {"33 ms, two frames", 33'000'000, true},
        {"2 s", 2'000'000'000, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FakeTime t;
        Pacer pacer = t.Make();
        pacer.Restart();
        const int64_t start = t.now;
        pacer.FrameDone();
        t.now = Exact(start, 2) + r.late;
        const int64_t ended = t.now;
        const size_t waits = t.waits.size();
        pacer.FrameDone();
        EXPECT_EQ(t.waits.size(), waits) << "a late frame never waits";
        EXPECT_EQ(pacer.Restarts(), r.restarts ? 1 : 0);
        pacer.FrameDone();
        if (r.restarts) {
            EXPECT_EQ(t.now, ended + period) << "the next frame waits its full period";
        } else {
            EXPECT_EQ(t.now, std::max(Exact(start, 3), ended)) << "the first count's time";
        }
    }
}

TEST(PacerTest, AWaitEndedEarlyIsRepeatedUnlessCancelled) {
    FakeTime t;
    t.step = 6'000'000; // an event ends each wait after 6 ms
    Pacer pacer = t.Make();
    pacer.Restart();
    const int64_t start = t.now;
    pacer.FrameDone();
    // 16.6 ms in waits of at most 6 ms: three, all for the frame's time.
    EXPECT_EQ(t.waits, std::vector<int64_t>(3, Exact(start, 1)));
    EXPECT_EQ(t.now, Exact(start, 1));

    static bool stop;
    stop = true;
    t.waits.clear();
    pacer.FrameDone([] { return stop; });
    EXPECT_EQ(t.waits.size(), 1u); // the first wait's end is checked, and ends it
}

TEST(PacerTest, RestartCountsFromNow) {
    FakeTime t;
    Pacer pacer = t.Make();
    pacer.Restart();
    for (int n = 0; n < 7; ++n)
        pacer.FrameDone();
    t.now += 5'000'000;
    pacer.Restart();
    const int64_t again = t.now;
    pacer.FrameDone();
    EXPECT_EQ(t.now, Exact(again, 1));
}

// ---- In the frame loop --------------------------------------------------------------

class RealSpeedTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        RealSpeed = kFalse;
        FramePacer_Use([this] { return ++time.clockReads, time.now; },
                       [this](int64_t due) {
                           time.waits.push_back(due);
                           if (onWait) onWait();
                           time.now = due;
                       });
    }
    void TearDown() override {
        FramePacer_Use(nullptr, nullptr);
        RealSpeed = kFalse;
        FrontendTest::TearDown();
    }
    // Runs `frames` frames from a start.
    void RunFrames(int frames) {
        int bands = 0;
        BandHook() = [&, frames](int) {
            if (++bands == frames * 32) StopRequest = kTrue;
        };
        Menu_Emu_Start_Click();
    }

    FakeTime time;
    std::function<void()> onWait;
};

TEST_F(RealSpeedTest, HostSpeedNeitherReadsTheClockNorWaits) {
    StartedWithIdleProgram();
    ASSERT_FALSE(RealSpeed);
    RunFrames(20);
    EXPECT_EQ(time.clockReads, 0);
    EXPECT_TRUE(time.waits.empty());
    EXPECT_EQ(backend.pumps, 20 * 33);
}

TEST_F(RealSpeedTest, RealSpeedWaitsOnceAFrameAndPumpsAsBefore) {
    StartedWithIdleProgram();
    RealSpeed = kTrue;
    const int64_t start = time.now;
    RunFrames(20);
    // Frames end at line 8: the 20 bands' run counts 20 frame ends (the
    // first after one band), each waiting for its own time.
    ASSERT_EQ(time.waits.size(), 20u);
    for (int64_t n = 1; n <= 20; ++n)
        EXPECT_EQ(time.waits[n - 1], Exact(start, n));
    // The waits are no event pumps of the loop's: 32 a frame and one a shown frame.
    EXPECT_EQ(backend.pumps, 20 * 33);
}

TEST_F(RealSpeedTest, APauseDuringAWaitEndsTheRunAtTheEndOfItsBand) {
    StartedWithIdleProgram();
    RealSpeed = kTrue;
    int bands = 0;
    BandHook() = [&](int) { ++bands; };
    // The user chooses Pause while the loop waits for the third frame's time.
    onWait = [&] {
        if (time.waits.size() == 3) Menu_Emu_Pause_Click();
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(time.waits.size(), 3u);
    EXPECT_EQ(bands, 1 + 2 * 32); // the band that ended at line 8 was the last
    EXPECT_EQ(Icon(), "imgpause");
    EXPECT_FALSE(EmuRunning);
}

TEST_F(RealSpeedTest, AResumeCountsFromTheResume) {
    StartedWithIdleProgram();
    RealSpeed = kTrue;
    RunFrames(3);
    time.now += 60'000'000'000; // paused for a minute
    const int64_t resumed = time.now;
    time.waits.clear();
    int bands = 0;
    BandHook() = [&](int) {
        if (++bands == 64) StopRequest = kTrue;
    };
    Menu_Emu_Pause_Click(); // resumes
    ASSERT_EQ(time.waits.size(), 2u);
    EXPECT_EQ(time.waits[0], Exact(resumed, 1));
    EXPECT_EQ(FramePacer().Restarts(), 0);
}

struct SpeedSetting {
    const char* file;
    bool real;
};
void PrintTo(const SpeedSetting& c, std::ostream* os) {
    *os << '"' << c.file << '"';
}
class SpeedSettingTest : public RealSpeedTest,
                         public ::testing::WithParamInterface<SpeedSetting> {};

TEST_P(SpeedSettingTest, StartUpReadsTheSpeedKey) {
    if (*GetParam().file) WriteSettings(GetParam().file);
    RealSpeed = Bool16(!GetParam().real); // start-up must set it either way
    Emu_Load();
    EXPECT_EQ(RealSpeed != 0, GetParam().real);
    EXPECT_EQ(Emu.Menu_Video_RealSpeed.Checked(), GetParam().real);
}

INSTANTIATE_TEST_SUITE_P(Values, SpeedSettingTest,
                         ::testing::Values(SpeedSetting{"", false},
                                           SpeedSetting{"[Video]\nspeed=real\n", true},
                                           SpeedSetting{"[video]\nSPEED=real\n", true},
                                           SpeedSetting{"[Video]\nspeed=host\n", false},
                                           SpeedSetting{"[Video]\nspeed=REAL\n", false},
                                           SpeedSetting{"[Video]\nspeed=fast!\n", false},
                                           SpeedSetting{"[General]\nspeed=real\n", false}));

TEST_F(RealSpeedTest, TheEntryTogglesAndWritesTheKey) {
    Emu_Load();
    const MenuEntry& entry = Emu.Menu_Video_RealSpeed;
    EXPECT_EQ(entry.Caption(), "Real &Speed (60 fps)");
    EXPECT_TRUE(entry.Enabled());
    EXPECT_FALSE(entry.Checked());
    Emu.Menu_Video_RealSpeed.Click();
    EXPECT_TRUE(RealSpeed);
    EXPECT_TRUE(entry.Checked());
    EXPECT_EQ(Ini_Read("Video", "speed"), "real");
    Emu.Menu_Video_RealSpeed.Click();
    EXPECT_FALSE(RealSpeed);
    EXPECT_FALSE(entry.Checked());
    EXPECT_EQ(Ini_Read("Video", "speed"), "host");
    // Remembered at the next start.
    Emu.Menu_Video_RealSpeed.Click();
    RealSpeed = kFalse;
    Emu_Load();
    EXPECT_TRUE(RealSpeed);
}

TEST_F(RealSpeedTest, TurnedOnWhileRunningPacesFromTheNextFrame) {
    StartedWithIdleProgram();
    int bands = 0;
    int64_t turnedOn = 0;
    BandHook() = [&](int) {
        ++bands;
        if (bands == 100) {
            time.now += 777; // the host's time moves on
            turnedOn = time.now;
            Emu.Menu_Video_RealSpeed.Click();
        }
        if (bands == 100 + 3 * 32) StopRequest = kTrue;
    };
    Menu_Emu_Start_Click();
    // Frames end at bands 97, 129, 161, 193: three after the click.
    ASSERT_EQ(time.waits.size(), 3u);
    EXPECT_EQ(time.waits[0], Exact(turnedOn, 1));
    EXPECT_EQ(time.waits[2], Exact(turnedOn, 3));
}

TEST_F(RealSpeedTest, TurnedOffDuringAWaitEndsTheWait) {
    StartedWithIdleProgram();
    RealSpeed = kTrue;
    int bands = 0;
    BandHook() = [&](int) {
        if (++bands == 5 * 32) StopRequest = kTrue;
    };
    onWait = [&] {
        if (time.waits.size() == 2) Emu.Menu_Video_RealSpeed.Click();
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(time.waits.size(), 2u);
    EXPECT_FALSE(RealSpeed);
}

// ---- Fast-forward: Tab held while real speed is on -----------------------------------

class FastForwardTest : public RealSpeedTest {
  protected:
    void TearDown() override {
        FastForward = kFalse;
        RealSpeedTest::TearDown();
    }
    static constexpr int16_t kTab = 9;
};

TEST_F(FastForwardTest, HeldItRunsUnpacedAndReleasedItPacesFromThatMomentWithoutABurst) {
    StartedWithIdleProgram();
    RealSpeed = kTrue;
    const int64_t start = time.now;
    // Frames end at bands 1, 33, 65, ...: frame n at band 32n - 31.
    const int64_t frame = Exact(0, 1);
    int bands = 0;
    int64_t released = 0;
    // The waits asked for up to each frame's, seen in the band after it (the
    // observer runs before the frame's own wait).
    std::vector<size_t> waitsAtFrame;
    BandHook() = [&](int scanLine) {
        ++bands;
        if (scanLine == 16) waitsAtFrame.push_back(time.waits.size());
        // Tab down after frame 3; the host runs each fast frame in a tenth
        // of a frame's time.
        if (bands == 3 * 32 - 31 + 1) Emu_KeyDown(kTab, 0);
        if (FastForward && scanLine == 16) time.now += frame / 10;
        // Tab up after frame 23, a little after that frame ended.
        if (bands == 23 * 32 - 31 + 1) {
            time.now += 1234;
            released = time.now;
            Emu_KeyUp(kTab, 0);
        }
        if (bands == 30 * 32 - 31 + 1) StopRequest = kTrue;
    };
    Menu_Emu_Start_Click();
    ASSERT_EQ(waitsAtFrame.size(), 30u);
    // Frames 1-3 paced; 4-23 (the twenty held) waited for nothing.
    EXPECT_EQ(waitsAtFrame[2], 3u);
    EXPECT_EQ(waitsAtFrame[22], 3u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(time.waits[n - 1], Exact(start, n));
    // Every frame after the release waits once, for its own time counted
    // from the release: real speed at once, no frames run to catch up.
    ASSERT_EQ(time.waits.size(), 3u + 7u);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(waitsAtFrame[22 + n], 3u + n) << "frame " << 23 + n;
        EXPECT_EQ(time.waits[2 + n], Exact(released, n)) << "frame " << 23 + n;
    }
    EXPECT_EQ(FramePacer().Restarts(), 0);
    EXPECT_FALSE(FastForward);
}

TEST_F(FastForwardTest, TheStatusLineShowsItWhileHeldWithRealSpeedOn) {
    Emu_Load();
    EXPECT_EQ(Emu.Label5.Caption(), "");
    // Real speed off: nothing to speed up, nothing shown.
    Emu_KeyDown(kTab, 0);
    EXPECT_TRUE(FastForward);
    EXPECT_EQ(Emu.Label5.Caption(), "");
    // Turned on while held, then off again.
    Emu.Menu_Video_RealSpeed.Click();
    EXPECT_EQ(Emu.Label5.Caption(), kFastForwardStatus);
    EXPECT_STREQ(kFastForwardStatus, " Fast-forward >>");
    Emu.Menu_Video_RealSpeed.Click();
    EXPECT_EQ(Emu.Label5.Caption(), "");
    Emu.Menu_Video_RealSpeed.Click();
    Emu_KeyUp(kTab, 0);
    EXPECT_EQ(Emu.Label5.Caption(), "");
    Emu_KeyDown(kTab, 0);
    EXPECT_EQ(Emu.Label5.Caption(), kFastForwardStatus);
}

TEST_F(FastForwardTest, NeverStuckNeverAButtonNeverStored) {
    Emu_Load();
    RealSpeed = kTrue;
    // Alt+Tab is the desktop's window switch, not a hold.
    Emu_KeyDown(kTab, 4);
    EXPECT_FALSE(FastForward);
    // Released with a modifier held, or the focus lost: over.
    Emu_KeyDown(kTab, 0);
    Emu_KeyUp(kTab, 1);
    EXPECT_FALSE(FastForward);
    Emu_KeyDown(kTab, 0);
    Emu_LostFocus();
    EXPECT_FALSE(FastForward);
    EXPECT_EQ(Emu.Label5.Caption(), "");
    EXPECT_EQ(Pad_Buttons, 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/quillaro.ini"));
}

TEST_F(FastForwardTest, PressedDuringAWaitItEndsTheWait) {
    StartedWithIdleProgram();
    RealSpeed = kTrue;
    int bands = 0;
    BandHook() = [&](int) {
        if (++bands == 10 * 32) StopRequest = kTrue;
    };
    onWait = [&] {
        if (time.waits.size() == 2) Emu_KeyDown(kTab, 0);
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(time.waits.size(), 2u);
    EXPECT_TRUE(FastForward);
}

} // namespace
