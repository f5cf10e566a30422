// The Movie submenu and Rewind entry as the desktop program runs them: their
// enabling, a movie recorded through the commands with keys pressed in the
// middle of frames, states saved and loaded while recording (a rerecord)
// and then replayed by quillaro-run to the same state file byte for byte,
// and the refusals (a state from outside the recording, a damaged movie).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "cartridge/mapping.h"
#include "frontend/input/keymap.h"
#include "frontend/mainwindow.h"
#include "frontend/time/movie.h"
#include "frontend/time/moviesession.h"
#include "frontend/time/rewind.h"
#include "frontend/time/statecommands.h"
#include "frontend/time/timecommands.h"
#include "ppu/io.h"
#include "tests/common/process.h"
#include "tests/common/scoped_env.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/test_roms.h"
#include "tests/savestate/demo_run.h"
#include "tests/savestate/machine_snapshot.h"
#include "tools/runner.h"

namespace {

constexpr int16_t kKeyRight = 39, kKeyUp = 38, kKeyZ = 90; // Right, Up, A

// The enabled flags of the five time entries, copied at one moment of a run so that they can be
// checked after the run has moved on.
struct EntryStates {
    bool rewind, movie, record, play, stop;
};

EntryStates Entries() {
    return {Emu.Menu_Emu_Rewind.Enabled(), Emu.Menu_Emu_Movie.Enabled(),
            Emu.Menu_Emu_RecordMovie.Enabled(), Emu.Menu_Emu_PlayMovie.Enabled(),
            Emu.Menu_Emu_StopMovie.Enabled()};
}

// Sets up the shared backend and the time features for each test. Tests act from inside the run,
// through the pump and frame hooks handed to Run, and make most of their checks once it returns.
class TimeCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The backend is one object for the whole process, so messages and file questions left by
        // an earlier test would be counted in this one.
        Run_Backend().messages.clear();
        Run_Backend().fileAnswers.clear();
        Run_Backend().fileQuestions.clear();
        Run_Backend().onPump = nullptr;
        // Rewinding has to be on for its entry to become enabled; a test that wants it off sets 0
        // again before calling Run.
        Rewind_SetMinutes(1);
    }
    // Runs even when an ASSERT has left the test body early, and before the fixture's members are
    // destroyed, so the scratch folder is still there when the session is stopped. The hooks go
    // first because test lambdas refer to locals that no longer exist.
    void TearDown() override {
        Run_Backend().onPump = nullptr;
        Run_Backend().endHook = nullptr;
        MovieSession_Stop();
        MovieSession_Ended = nullptr;
        Rewind_SetMinutes(0);
    }
    // The demo, which must not end the program on the way.
    RunResult Run(int64_t frames, std::function<void(int)> atPump,
                  std::function<void(int64_t)> atFrame = nullptr) {
        // FAIL returns only from this lambda: it marks the test as failed but does not stop the
        // run.
        Run_Backend().endHook = [] { FAIL() << "the program ended"; };
        return RunDemo(frames, std::move(atPump), std::move(atFrame));
    }

    // Declared before xdg, whose initialiser needs the path. Members are destroyed in reverse
    // order, so the variable's guard goes before the folder does.
    ScratchFolder data{"time-commands"};
    ScopedEnv xdg{"XDG_DATA_HOME", data.Path()};
};

TEST_F(TimeCommandsTest, EntriesAreEnabledOnlyWhenTheyCanAct) {
    // A window that has had no cartridge loaded into it, unlike Emu, which earlier tests in the
    // process may have used.
    const EmuWindow fresh;
    EXPECT_FALSE(fresh.Menu_Emu_Rewind.Enabled());
    EXPECT_EQ(fresh.Menu_Emu_Rewind.Shortcut(), "Backspace");
    EXPECT_FALSE(fresh.Menu_Emu_Movie.Enabled());
    EXPECT_FALSE(fresh.Menu_Emu_StopMovie.Enabled());
    EXPECT_FALSE(fresh.lblmovie.Visible());

    const std::string path = data.Path() + "/m.movie";
    EntryStates running{}, recording{}, stopped{}, freed{};
    std::string status;
    ASSERT_TRUE(Run(40, nullptr, [&](int64_t frame) {
                    if (frame == 2) {
                        running = Entries();
                        // The answer has to be queued before the click, because the click itself
                        // asks for the file name.
                        Run_Backend().fileAnswers = {path};
                        Emu.Menu_Emu_RecordMovie.Click();
                    }
                    if (frame == 10) {
                        recording = Entries();
                        Run_Backend().RunTimers(); // the status line's refresh
                        // Recording was started in the hook of frame 2, so frame 3 is the first
                        // one recorded. Frame 10 is not yet counted when its hook runs, which
                        // leaves 10 - 3 = 7.
                        status = Emu.lblmovie.Caption();
                        Emu.Menu_Emu_StopMovie.Click();
                    }
                    if (frame == 12) stopped = Entries();
                }).loaded);
    EXPECT_TRUE(running.rewind && running.movie && running.record && running.play);
    EXPECT_FALSE(running.stop);
    // A second movie cannot be started during a recording, but the submenu itself stays enabled
    // because the Stop entry has to be reachable.
    EXPECT_FALSE(recording.record || recording.play);
    EXPECT_TRUE(recording.stop && recording.movie);
    EXPECT_EQ(status, "REC 7") << "frames 3 to 9 recorded when frame 10 ends";
    EXPECT_TRUE(stopped.record && stopped.play && !stopped.stop);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(Emu.lblmovie.Visible());
    // Guards the [0] below, which would be out of range if no file had been asked for.
    ASSERT_FALSE(Run_Backend().fileQuestions.empty());
    EXPECT_TRUE(Run_Backend().fileQuestions[0].save);
    // The suggestion is made from the XDG data folder set by the fixture and the cartridge's name.
    EXPECT_EQ(Run_Backend().fileQuestions[0].suggested,
              data.Path() + "/quillaro/movies/DEMO.movie");

    // Unloading the cartridge must disable all five entries, including those that were enabled a
    // moment before.
    Emu.Menu_Free.Click();
    freed = Entries();
    EXPECT_FALSE(freed.rewind || freed.movie || freed.record || freed.play || freed.stop);
}

TEST_F(TimeCommandsTest, WithRewindOffItsEntryStaysDisabled) {
    // Undoes the minute given by SetUp. Recording does not depend on rewinding, so its entry must
    // still be enabled.
    Rewind_SetMinutes(0);
    EntryStates running{};
    ASSERT_TRUE(Run(3, nullptr, [&](int64_t frame) {
                    if (frame == 2) running = Entries();
                }).loaded);
    EXPECT_FALSE(running.rewind);
    EXPECT_TRUE(running.record);
}

// Keys pressed in the middle of frames, a state saved and loaded back while
// recording, and the movie stopped in the frame that saves the last state:
// the runner replays it in another process to that state file, byte for byte.
TEST_F(TimeCommandsTest, AMovieRecordedThroughTheCommandsReplaysInTheRunnerToTheSameState) {
    const std::string movie = data.Path() + "/desk.movie";
    // About 32 pumps a frame; the numbers fall in the middle of frames.
    constexpr int kPerFrame = 32;
    // Turns a frame and a position within it into a pump number: at(3, 11) is 3 * 32 + 11 = 107.
    // The frame is approximate, but the pump number is exact, so the presses come at the same
    // points in each run.
    auto at = [](int frame, int band) { return frame * kPerFrame + band; };
    std::string stateFile;
    // The last action is at pump 9630, near frame 300, so 400 frames leave room for it even if a
    // frame takes fewer pumps than expected.
    const RunResult r = Run(400, [&](int pump) {
        if (pump == at(3, 11)) {
            Run_Backend().fileAnswers = {movie};
            Emu.Menu_Emu_RecordMovie.Click();
        }
        if (pump == at(20, 5)) Emu_KeyDown(kKeyRight, 0);
        if (pump == at(60, 17)) Emu_KeyDown(kKeyZ, 0);
        if (pump == at(61, 3)) Emu_KeyUp(kKeyZ, 0);
        if (pump == at(100, 9)) Emu.Menu_Emu_SaveState.Click(); // slot 1, frame ~101
        if (pump == at(130, 20)) Emu_KeyUp(kKeyRight, 0);
        if (pump == at(131, 2)) Emu_KeyDown(kKeyUp, 0);
        // The pump count goes on rising although the game has gone back, so later numbers no
        // longer match the game's own frames: at(300, 30) is about 130 frames after this load,
        // near the game's frame 231.
        if (pump == at(170, 14)) Emu.Menu_Emu_LoadState.Click(); // back to frame ~101
        if (pump == at(200, 25)) Emu_KeyUp(kKeyUp, 0);
        if (pump == at(201, 7)) Emu_KeyDown(kKeyZ, 0);
        if (pump == at(300, 30)) {
            // The last state and the movie's end in the same frame.
            Emu.Menu_Emu_Slot[1].Click();
            // Slot[1] is slot 2, since the array starts at 0, so the state saved near frame 101 in
            // slot 1 is not overwritten. The save must come before the stop, or the state would
            // lie outside the movie.
            Emu.Menu_Emu_SaveState.Click();
            Emu.Menu_Emu_StopMovie.Click();
            stateFile = SaveState_SlotPath(2);
        }
    });
    // Z was pressed again at frame 201 and is still down; without this the button would stay held
    // for the tests that follow.
    Emu_KeyUp(kKeyZ, 0);
    ASSERT_TRUE(r.loaded);
    ASSERT_TRUE(Run_Backend().messages.empty()) << Run_Backend().messages[0].text;
    // Still empty if the run ended before reaching pump 9630.
    ASSERT_FALSE(stateFile.empty());
    const std::string text = FileBytes(movie);
    // The single load during the recording counts as one rerecord. The movie starts from a state
    // because it was begun in the middle of a game.
    ASSERT_NE(text.find("\nrerecords 1\n"), std::string::npos) << text.substr(0, 200);
    ASSERT_NE(text.find("\nstart state\n"), std::string::npos);

    ScratchFolder out("time-replay");
    // No presses, frame count or state are passed: the input, the length and the start all have to
    // come from the movie.
    const ProcessResult replay =
        RunProcess(ShellQuoted(QUILLARO_RUN) + " --double-buffer --replay " + ShellQuoted(movie) +
                   " --save-state " + ShellQuoted(out.Path() + "/end.state") + " " +
                   ShellQuoted(RomPath("demo")));
    ASSERT_EQ(replay.status, 0) << replay.output;
    const std::string desktop = FileBytes(stateFile), runner = FileBytes(out.Path() + "/end.state");
    ASSERT_FALSE(desktop.empty());
    // Compared with == inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(desktop == runner) << "the state files differ";
}

TEST_F(TimeCommandsTest, AStateFromOutsideTheRecordingIsRefusedAndChangesNothing) {
    MachineSnapshot before, after;
    size_t boxes = 0;
    ASSERT_TRUE(Run(60, nullptr, [&](int64_t frame) {
                    if (frame == 5) Emu.Menu_Emu_SaveState.Click(); // before the movie
                    if (frame == 10) {
                        Run_Backend().fileAnswers = {data.Path() + "/m.movie"};
                        Emu.Menu_Emu_RecordMovie.Click();
                    }
                    if (frame == 30) {
                        // Both snapshots are taken in one hook with only the click between them,
                        // so any difference comes from the refused load and not from the game
                        // running on.
                        before = MachineSnapshot::Take();
                        Emu.Menu_Emu_LoadState.Click();
                        after = MachineSnapshot::Take();
                        boxes = Run_Backend().messages.size();
                    }
                }).loaded);
    ASSERT_EQ(boxes, 1u);
    EXPECT_NE(Run_Backend().messages[0].text.find("not saved during the movie being recorded"),
              std::string::npos)
        << Run_Backend().messages[0].text;
    EXPECT_EQ(after.DifferenceFrom(before), "");
}

TEST_F(TimeCommandsTest, ADamagedMovieIsRefusedWithItsReasonAndTheGameLeftAsItWas) {
    const std::string path = data.Path() + "/bad.movie";
    // The first line is right, so the file is taken for a movie of a known version and refused for
    // being cut short. The temporary stream closes at the end of the statement, so the text is on
    // disk before the run opens it.
    std::ofstream(path) << "quillaro-movie 1\nprogram 1\n";
    MachineSnapshot before, after;
    ASSERT_TRUE(Run(20, nullptr, [&](int64_t frame) {
                    if (frame == 10) {
                        before = MachineSnapshot::Take();
                        Run_Backend().fileAnswers = {path};
                        Emu.Menu_Emu_PlayMovie.Click();
                        after = MachineSnapshot::Take();
                    }
                }).loaded);
    ASSERT_EQ(Run_Backend().messages.size(), 1u);
    EXPECT_EQ(Run_Backend().messages[0].text,
              "The movie was not played: the file is incomplete (it was cut short).\nThe game is "
              "left as it was.");
    EXPECT_EQ(after.DifferenceFrom(before), "");
    EXPECT_EQ(MovieSession_Mode(), MovieMode::Off);
}

// Rewind_WaitForNextFrame is a plain function pointer and cannot hold a lambda with captures, so
// the counter and the callback are kept outside the test.
int shownWhileRewinding = 0;
std::function<void()> onShown;
void CountShown() {
    ++shownWhileRewinding;
    if (onShown) onShown();
}

// Backspace through the window's key path: held, the game runs back until
// it is released; a click on "Rewind" goes back one second; a Backspace the
// user made a joypad key stays that button.
TEST_F(TimeCommandsTest, BackspaceHeldRewindsAndAClickOnTheEntryGoesBackOneSecond) {
    void (*const wait)() = Rewind_WaitForNextFrame;
    // Replaces the wait between rewound frames with a count, so the number of calls is the number
    // of frames gone back.
    Rewind_WaitForNextFrame = CountShown;
    shownWhileRewinding = 0;
    int byKey = -1, byClick = -1;
    bool claimed = false;
    onShown = [&] {
        // The release has to come from within the rewind, which goes on for as long as the key is
        // held. Once byKey is set, the later rewind by click no longer triggers it.
        if (byKey < 0 && shownWhileRewinding == 25) Emu_KeyUp(8, 0);
    };
    ASSERT_TRUE(Run(200, nullptr, [&](int64_t frame) {
                    if (frame == 100) claimed = Emu_CommandKey(8, 0, false);
                    if (frame == 101) byKey = shownWhileRewinding;
                    if (frame == 150) Emu.Menu_Emu_Rewind.Click();
                    // The counter is never reset between the two rewinds, so the 25 frames of the
                    // first are taken off.
                    if (frame == 151) byClick = shownWhileRewinding - byKey;
                }).loaded);
    // The lambda refers to locals of this test and must not outlive them.
    onShown = nullptr;
    Rewind_WaitForNextFrame = wait;
    EXPECT_TRUE(claimed);
    EXPECT_EQ(byKey, 25);
    EXPECT_EQ(byClick, kRewindClickFrames);
    EXPECT_FALSE(Rewind_Held());

    // KeyMap[0] is the key of button A, bit 0x01 of Pad_Buttons. Once mapped, Backspace must reach
    // the pad and no longer start a rewind.
    KeyMap[0] = 8; // A on Backspace
    EXPECT_FALSE(Emu_IsCommandKey(8, 0));
    Pad_Buttons = 0;
    Emu_KeyDown(8, 0);
    EXPECT_EQ(Pad_Buttons, 0x01);
    EXPECT_FALSE(Rewind_Held());
    Emu_KeyUp(8, 0);
    // The key map is shared by the whole process, so the change must not reach later tests.
    KeyMap_SetDefaults();
    Pad_Buttons = 0;
}

TEST(TimeSettings, RewindMinutesAreAWholeNumberOrTheDefault) {
    // "0" is a valid setting and not a missing one, so it must not turn into the default 10. 1440
    // is the largest value taken; 1441, a sign, a fraction or a leading space each give 10.
    const struct {
        const char* text;
        int minutes;
    } cases[] = {{"", 10}, {"0", 0}, {"3", 3}, {"1440", 1440}, {"1441", 10},
                 {"-1", 10}, {"2.5", 10}, {" 4", 10}, {"x", 10}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeCommands_RewindMinutes(c.text), c.minutes) << '"' << c.text << '"';
}

} // namespace
