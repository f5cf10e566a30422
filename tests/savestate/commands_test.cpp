// The Save State, Load State and State Slot entries of the Machine menu, and
// quillaro-run's --save-state and --load-state as a user runs them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/frameloop.h"
#include "frontend/mainwindow.h"
#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/note.h"
#include "frontend/video/screenshot.h"
#include "platform/headless.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/test_roms.h"
#include "tests/savestate/demo_run.h"
#include "tests/savestate/machine_snapshot.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error, so the tests assert that the
// file exists or that its bytes are not empty before they rely on them.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> EncodeNow() {
    MachineState state;
    SaveState_Capture(state);
    std::vector<uint8_t> bytes;
    SaveState_Encode(state, ROM_PlacedChecksum, bytes);
    return bytes;
}

class StateCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
        Run_Backend().messages.clear();
        Run_Backend().onPump = nullptr;
    }
    void TearDown() override {
        Run_Backend().onPump = nullptr;
        SaveState_FileWriter = File_WriteAllAndSync;
        unsetenv("XDG_DATA_HOME");
    }

    RunResult Run(int64_t frames, std::function<void(int)> atPump,
                  std::function<void(int64_t)> atFrame = nullptr) {
        return RunDemo(frames, std::move(atPump), std::move(atFrame));
    }

    ScratchFolder data{"state-commands"};
};

TEST_F(StateCommandsTest, EntriesComeDisabledAndTheStartEnablesThem) {
    // A window of its own shows the entries as they are built; the global Emu may already have
    // been enabled by an earlier run in this process.
    const EmuWindow fresh;
    for (const MenuEntry* e : {&fresh.Menu_Emu_SaveState, &fresh.Menu_Emu_LoadState,
                               &fresh.Menu_Emu_StateSlot})
        EXPECT_FALSE(e->Enabled()) << e->Caption();
    EXPECT_EQ(fresh.Menu_Emu_SaveState.Caption(), "Save State");
    EXPECT_EQ(fresh.Menu_Emu_SaveState.Shortcut(), "F5");
    EXPECT_EQ(fresh.Menu_Emu_LoadState.Caption(), "Load State");
    EXPECT_EQ(fresh.Menu_Emu_LoadState.Shortcut(), "F7");
    EXPECT_EQ(fresh.Menu_Emu_StateSlot.Caption(), "State Slot");
    for (int n = 1; n <= 9; ++n) {
        const MenuEntry& slot = fresh.Menu_Emu_Slot[n - 1];
        EXPECT_FALSE(slot.Enabled());
        EXPECT_EQ(slot.Checked(), n == 1);
        EXPECT_EQ(slot.Shortcut(), std::to_string(n));
    }
    EXPECT_FALSE(fresh.lblnote.Visible());

    ASSERT_TRUE(Run(2, nullptr).loaded);
    EXPECT_TRUE(Emu.Menu_Emu_SaveState.Enabled());
    EXPECT_TRUE(Emu.Menu_Emu_LoadState.Enabled());
    EXPECT_TRUE(Emu.Menu_Emu_StateSlot.Enabled());
    EXPECT_TRUE(Emu.Menu_Emu_Slot[8].Enabled());
}

TEST_F(StateCommandsTest, SlotsAreCheckedOneAtATimeAndNameTheFile) {
    ASSERT_TRUE(Run(2, nullptr).loaded);
    for (int pick : {3, 9, 1, 7}) {
        Emu.Menu_Emu_Slot[pick - 1].Click();
        EXPECT_EQ(StateSlot, pick);
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(Emu.Menu_Emu_Slot[n - 1].Checked(), n == pick) << "slot " << n;
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(ROM_PlacedChecksum));
    EXPECT_EQ(SaveState_SlotPath(7), data.Path() + "/quillaro/states/DEMO-" + crc + "-7.state");
    Emu.Menu_Emu_SaveState.Click();
    EXPECT_TRUE(fs::exists(SaveState_SlotPath(7)));
    EXPECT_FALSE(fs::exists(SaveState_SlotPath(1)));
    EXPECT_EQ(Emu.lblnote.Caption(), "State 7 saved");
    EXPECT_TRUE(Emu.lblnote.Visible());
    // The note's own timer hides it.
    ASSERT_FALSE(Run_Backend().timers.empty());
    EXPECT_EQ(Run_Backend().timers.back().milliseconds, kNoteMilliseconds);
    Run_Backend().RunTimers();
    EXPECT_FALSE(Emu.lblnote.Visible());
    Emu.Menu_Emu_Slot[0].Click();
}

TEST_F(StateCommandsTest, WithoutXdgDataHomeTheFolderIsUnderHome) {
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(SaveState_Folder(), std::string(home) + "/.local/share/quillaro/states");
}

// A save asked for in the middle of a frame is made at the next point
// between frames: the file holds the machine as it is there.
TEST_F(StateCommandsTest, ASaveWhileRunningWaitsForTheEndOfTheFrame) {
    std::map<int64_t, std::vector<uint8_t>> atFrame;
    bool existedAtClick = true;
    const RunResult result = Run(
        6,
        [&](int pump) {
            if (pump == 3 * 33 + 11) { // inside frame 4
                Emu.Menu_Emu_SaveState.Click();
                existedAtClick = fs::exists(SaveState_SlotPath(1));
            }
        },
        [&](int64_t frame) { atFrame[frame] = EncodeNow(); });
    ASSERT_TRUE(result.loaded);
    EXPECT_FALSE(existedAtClick);
    ASSERT_TRUE(fs::exists(SaveState_SlotPath(1)));
    const std::vector<uint8_t> saved = Bytes(SaveState_SlotPath(1));
    int match = 0;
    for (const auto& [frame, bytes] : atFrame)
        if (bytes == saved) match = static_cast<int>(frame);
    EXPECT_EQ(match, 4) << "the saved machine is that of no frame's end, or of another";
}

// A Pause in the middle of a frame ends the run before the frame does: the
// save asked for in that frame is made on the stopped machine.
TEST_F(StateCommandsTest, ASaveBeforeAPauseInTheSameFrameIsMadeWhenTheMachineStops) {
    const RunResult result = Run(6, [&](int pump) {
        if (pump == 1) Emu.Menu_Emu_Slot[5].Click(); // a cartridge is placed by now
        if (pump == 2 * 33 + 7) { // inside frame 3
            Emu.Menu_Emu_SaveState.Click();
            StopRequest = kTrue; // as Pause sets it
        }
    });
    ASSERT_TRUE(result.loaded);
    EXPECT_LT(result.frames, 3);
    ASSERT_TRUE(fs::exists(SaveState_SlotPath(6)));
    EXPECT_EQ(Bytes(SaveState_SlotPath(6)), EncodeNow());
    EXPECT_EQ(Emu.lblnote.Caption(), "State 6 saved");
    Emu.Menu_Emu_Slot[0].Click();
}

// A load while running puts the state in place at the next point between
// frames and the game goes on from there.
TEST_F(StateCommandsTest, ALoadWhileRunningGoesOnFromTheState) {
    std::map<int64_t, MachineSnapshot> snaps;
    const RunResult result = Run(
        12,
        [&](int pump) {
            // Pump 236, the 5th of frame 8. The slot was filled at the end of frame 3, so there is
            // a file to load by then.
            if (pump == 7 * 33 + 5) Emu.Menu_Emu_LoadState.Click(); // inside frame 8
        },
        [&](int64_t frame) {
            snaps[frame] = MachineSnapshot::Take();
            if (frame == 3) Emu.Menu_Emu_SaveState.Click(); // between frames: at once
        });
    ASSERT_TRUE(result.loaded);
    // A refused load would have left a box here.
    EXPECT_TRUE(Run_Backend().messages.empty());
    // Loaded at the end of frame 8: frames 9 to 12 repeat frames 4 to 7.
    // (The band observer ran before the load, so frame 8's own record is
    // the machine before it.)
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(snaps[8 + k].DifferenceFrom(snaps[3 + k]), "") << "frame " << 8 + k;
    // Had frame 8 ended on the same machine as frame 3, the frames after it would repeat even
    // without a load, and the loop above would prove nothing.
    EXPECT_NE(snaps[8].DifferenceFrom(snaps[3]), "");
    EXPECT_EQ(Emu.lblnote.Caption(), "State 1 loaded");
}

TEST_F(StateCommandsTest, ALoadWhilePausedStaysPausedAndShowsThePicture) {
    std::vector<uint8_t> at20;
    ASSERT_TRUE(Run(40, nullptr, [&](int64_t frame) {
                    if (frame == 20) Emu.Menu_Emu_SaveState.Click();
                }).loaded);
    // The run ended as a pause ends it: no loop runs.
    ASSERT_EQ(FrameLoop_Depth(), 0);
    const std::vector<uint8_t> file = Bytes(SaveState_SlotPath(1));
    MachineState state;
    ASSERT_EQ(SaveState_Decode(file.data(), file.size(), ROM_PlacedChecksum, state),
              StateError::None);
    // What Free ROM leaves on the screen of a paused machine.
    Pant[0].Clear();
    ASSERT_NE(std::vector<uint32_t>(Pant[0].Pixels(), Pant[0].Pixels() + 256 * 240), state.Pant[0]);
    const uint64_t generation = Pant[0].Generation();
    Emu.Menu_Emu_LoadState.Click();
    EXPECT_EQ(FrameLoop_Depth(), 0);
    EXPECT_TRUE(StopRequest);
    EXPECT_EQ(std::vector<uint32_t>(Pant[0].Pixels(), Pant[0].Pixels() + 256 * 240), state.Pant[0]);
    EXPECT_NE(Pant[0].Generation(), generation) << "the window would not repaint";
    EXPECT_EQ(CPU_PC, state.CPU_PC);
}

// Stands in for a disk that fills up: half the bytes are written, then the call fails. errno is
// set last because the real write may change it, and the message box is expected to carry its
// text.
bool FailHalfWay(int fd, const char* data, size_t size) {
    File_WriteAllAndSync(fd, data, size / 2);
    errno = ENOSPC;
    return false;
}

TEST_F(StateCommandsTest, AFailedSaveShowsABoxAndKeepsTheOlderFile) {
    ASSERT_TRUE(Run(10, nullptr).loaded);
    Emu.Menu_Emu_Slot[1].Click();
    Emu.Menu_Emu_SaveState.Click();
    const std::vector<uint8_t> older = Bytes(SaveState_SlotPath(2));
    ASSERT_FALSE(older.empty());
    CPU_A = static_cast<int16_t>((CPU_A + 1) & 0xFF); // a machine that would save otherwise
    SaveState_FileWriter = FailHalfWay;
    Run_Backend().messages.clear();
    Emu.Menu_Emu_SaveState.Click();
    ASSERT_EQ(Run_Backend().messages.size(), 1u);
    EXPECT_EQ(Run_Backend().messages[0].text.rfind("State 2 could not be saved: ", 0), 0u)
        << Run_Backend().messages[0].text;
    EXPECT_NE(Run_Backend().messages[0].text.find("No space left on device"), std::string::npos);
    EXPECT_NE(Run_Backend().messages[0].text.find("An earlier state in this slot is kept as it was."),
              std::string::npos);
    EXPECT_EQ(Bytes(SaveState_SlotPath(2)), older);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(SaveState_SlotPath(2)).parent_path()))
        files += e.path().filename().string().find(".partial-") != std::string::npos;
    EXPECT_EQ(files, 0);

    // A folder that cannot be made.
    SaveState_FileWriter = File_WriteAllAndSync;
    std::ofstream(data.Path() + "/file") << "x";
    setenv("XDG_DATA_HOME", (data.Path() + "/file").c_str(), 1);
    Run_Backend().messages.clear();
    Emu.Menu_Emu_SaveState.Click();
    ASSERT_EQ(Run_Backend().messages.size(), 1u);
    EXPECT_EQ(Run_Backend().messages[0].text.rfind("State 2 could not be saved: the folder ", 0),
              0u)
        << Run_Backend().messages[0].text;
    Emu.Menu_Emu_Slot[0].Click();
}

// A failed save promises to keep an earlier state only where there is one.
TEST_F(StateCommandsTest, AFailedSaveToAnEmptySlotSpeaksOfNoEarlierState) {
    ASSERT_TRUE(Run(5, nullptr).loaded);
    Emu.Menu_Emu_Slot[2].Click();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"a write that fails", [] { SaveState_FileWriter = FailHalfWay; },
         "No space left on device"},
        {"a folder that cannot be made",
         [this] {
             std::ofstream(data.Path() + "/file") << "x";
             setenv("XDG_DATA_HOME", (data.Path() + "/file").c_str(), 1);
         },
         "the folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(fs::exists(SaveState_SlotPath(3)));
        c.spoil();
        Run_Backend().messages.clear();
        Emu.Menu_Emu_SaveState.Click();
        ASSERT_EQ(Run_Backend().messages.size(), 1u);
        const std::string& text = Run_Backend().messages[0].text;
        EXPECT_EQ(text.rfind("State 3 could not be saved: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(text.find("earlier state"), std::string::npos) << text;
        EXPECT_NE(Emu.lblnote.Caption(), "State 3 saved");
        EXPECT_FALSE(fs::exists(SaveState_SlotPath(3)));
        SaveState_FileWriter = File_WriteAllAndSync;
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    }
    Emu.Menu_Emu_Slot[0].Click();
}

// ---- Another cartridge, or none ------------------------------------------------------

int StateFiles(const std::string& data) {
    const fs::path folder = fs::path(data) / "quillaro" / "states";
    if (!fs::is_directory(folder)) return 0;
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        n += e.is_regular_file();
    return n;
}

uint32_t ChecksumOf(const std::string& rom) {
    RunOptions options;
    options.cartridge = RomPath(rom);
    options.frames = 1;
    Run_Cartridge(options);
    return ROM_PlacedChecksum;
}

// A save or load asked for in the middle of a frame waits for its end; when
// another cartridge is opened in that frame, the state is the first one's
// and is neither written under the other's name nor put into it.
TEST_F(StateCommandsTest, WhatWaitsForTheFramesEndIsDroppedWhenAnotherCartridgeOpens) {
    // Opening a cartridge records it in the settings file beside the program.
    struct ProgramFolder {
        explicit ProgramFolder(const std::string& path) { Run_Backend().folder = path; }
        ~ProgramFolder() { Run_Backend().folder = "."; }
    } program(data.Path());
    const uint32_t text = ChecksumOf("text");
    struct Case {
        const char* what;
        bool load;
    };
    for (const Case c : {Case{"save", false}, Case{"load", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data.Path() + "/quillaro");
        if (c.load) {
            ASSERT_TRUE(Run(10, nullptr, [](int64_t frame) {
                            if (frame == 3) Emu.Menu_Emu_SaveState.Click();
                        }).loaded);
            ASSERT_EQ(StateFiles(data.Path()), 1);
        }
        Emu.lblnote.SetCaption("");
        Run_Backend().messages.clear();
        bool asked = false, waited = false;
        const RunResult result = Run(8, [&](int pump) {
            if (asked || pump != 3 * 33 + 11) return; // inside frame 4
            asked = true;
            (c.load ? Emu.Menu_Emu_LoadState : Emu.Menu_Emu_SaveState).Click();
            waited = !FrameLoop_BetweenFrames();
            Emu_OpenFile(RomPath("text"));
        });
        ASSERT_TRUE(result.loaded);
        ASSERT_TRUE(asked);
        EXPECT_TRUE(waited);
        EXPECT_EQ(ROM_PlacedChecksum, text) << "the other cartridge did not open";
        EXPECT_EQ(StateFiles(data.Path()), c.load ? 1 : 0);
        EXPECT_EQ(Emu.lblnote.Caption(), "");
        EXPECT_TRUE(Run_Backend().messages.empty());
    }
}

// After Free ROM the cartridge's entries and keys do nothing, as before any
// cartridge was started; Pause, which resumes the game, brings them back.
TEST_F(StateCommandsTest, FreeRomDisablesTheStateAndScreenshotEntriesAndTheirKeys) {
    const EmuWindow fresh;
    EXPECT_FALSE(fresh.Menu_Video_Screenshot.Enabled());
    ScratchFolder pictures("free-rom-pictures");
    Screenshot_SetPicturesFolder([&pictures] { return pictures.Path(); });
    auto cartridgeEntries = [] {
        std::vector<const MenuEntry*> all = {&Emu.Menu_Emu_SaveState, &Emu.Menu_Emu_LoadState,
                                             &Emu.Menu_Emu_StateSlot, &Emu.Menu_Video_Screenshot};
        for (const MenuEntry& slot : Emu.Menu_Emu_Slot)
            all.push_back(&slot);
        return all;
    };

    // F5 in the middle of a frame, then Free ROM in that frame: no save of
    // the freed machine either.
    bool freed = false;
    ASSERT_TRUE(Run(20, [&](int pump) {
                    if (pump == 1) Emu_CommandKey(116, 0, false); // the first frame's end: a state
                    if (freed || pump != 5 * 33 + 9) return;
                    freed = true;
                    Emu_CommandKey('4', 0, false);
                    Emu_CommandKey(116, 0, false);
                    Menu_Free_Click();
                }).loaded);
    ASSERT_TRUE(freed);
    ASSERT_EQ(StateSlot, 4);
    ASSERT_EQ(StateFiles(data.Path()), 1);
    for (const MenuEntry* e : cartridgeEntries())
        EXPECT_FALSE(e->Enabled()) << e->Caption();

    Emu.lblnote.SetCaption("");
    Run_Backend().messages.clear();
    std::ofstream(SaveState_SlotPath(4)) << "a state of someone's"; // F7 would refuse it loudly
    for (int key : {116, 118, 123, int{'2'}}) // F5, F7, F12, 2
        EXPECT_TRUE(Emu_CommandKey(static_cast<int16_t>(key), 0, false)) << key;
    Emu.Menu_Emu_SaveState.Click();
    Emu.Menu_Emu_LoadState.Click();
    Emu.Menu_Emu_Slot[6].Click();
    const std::vector<uint8_t> kept = Bytes(SaveState_SlotPath(4));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "a state of someone's");
    EXPECT_EQ(StateSlot, 4);
    EXPECT_EQ(StateFiles(data.Path()), 2);
    EXPECT_TRUE(fs::is_empty(pictures.Path()));
    EXPECT_EQ(Emu.lblnote.Caption(), "");
    EXPECT_TRUE(Run_Backend().messages.empty());

    // Pause resumes the same game, and the entries are back.
    int pumps = 0;
    Run_Backend().onPump = [&pumps] {
        if (++pumps == 40) StopRequest = kTrue;
    };
    Menu_Emu_Pause_Click();
    Run_Backend().onPump = nullptr;
    for (const MenuEntry* e : cartridgeEntries())
        EXPECT_TRUE(e->Enabled()) << e->Caption();
    Emu_CommandKey(123, 0, false);
    EXPECT_FALSE(fs::is_empty(pictures.Path()));
    Screenshot_SetPicturesFolder(nullptr);
    Emu.Menu_Emu_Slot[0].Click();
}

// ---- quillaro-run ---------------------------------------------------------------

std::string RunLine(const std::string& args) {
    // Only the program's path is quoted here; args reaches the shell as given, so callers quote
    // the cartridge paths themselves.
    return ShellQuoted(QUILLARO_RUN) + " " + args;
}

TEST(RunnerStates, HelpNamesTheOptions) {
    const ProcessResult help = RunProcess(RunLine("--help"));
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--load-state FILE"), std::string::npos);
    EXPECT_NE(help.output.find("--save-state FILE"), std::string::npos);
    // The option stands last, with nothing after it to take as its value.
    const ProcessResult bad = RunProcess(RunLine("--save-state"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("--save-state needs a value"), std::string::npos);
}

TEST(RunnerStates, ExitStatuses) {
    ScratchFolder dir("runner-states");
    const std::string d = dir.Path() + "/";
    const std::string demo = " " + ShellQuoted(RomPath("demo"));

    const ProcessResult missing = RunProcess(RunLine("--load-state " + d + "none.state" + demo));
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("the state was not loaded: no such file"), std::string::npos)
        << missing.output;

    // Asserted because a missing text.state would also end the next run with status 2. The message
    // is what tells the two refusals apart.
    ASSERT_EQ(RunProcess(RunLine("--frames 5 --save-state " + d + "text.state " +
                             ShellQuoted(RomPath("text"))))
                  .status,
              0);
    const ProcessResult other = RunProcess(RunLine("--load-state " + d + "text.state" + demo));
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.output.find("it was saved from another cartridge"), std::string::npos)
        << other.output;

    // A plain file used as a folder in the path below, so the state cannot be created. A failed
    // write ends with status 1, where a refused load ends with 2.
    std::ofstream(d + "file") << "x";
    const ProcessResult unwritable =
        RunProcess(RunLine("--frames 5 --save-state " + d + "file/s.state" + demo));
    EXPECT_EQ(unwritable.status, 1) << unwritable.output;
    EXPECT_NE(unwritable.output.find("cannot write the state"), std::string::npos);

    // --frames 0 saves the loaded machine again, as a paused one.
    ASSERT_EQ(RunProcess(RunLine("--frames 5 --save-state " + d + "a.state" + demo)).status, 0);
    const ProcessResult zero =
        RunProcess(RunLine("--frames 0 --load-state " + d + "a.state --save-state " + d + "b.state" + demo));
    EXPECT_EQ(zero.status, 0) << zero.output;
    EXPECT_TRUE(fs::exists(d + "b.state"));
}

} // namespace
