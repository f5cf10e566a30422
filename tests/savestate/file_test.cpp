// A state file that is cut short, damaged, from another cartridge or from a
// newer version is refused with a box that says which, and the machine is
// left exactly as it was. The pinned files of format version 1 load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/note.h"
#include "platform/headless.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/test_roms.h"
#include "tests/savestate/machine_snapshot.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a cartridge for some frames with a few presses; returns the state the
// runner saves after the last one.
std::vector<uint8_t> RunAndSave(const std::string& rom, int64_t frames) {
    RunOptions options;
    options.cartridge = RomPath(rom);
    options.frames = frames;
    options.doubleBuffer = true;
    options.presses = {{10, 0x80}, {30, 0x01}, {40, 0}};
    options.saveState = "(kept in memory)";
    const RunResult result = Run_Cartridge(options);
    EXPECT_TRUE(result.loaded) << result.text;
    return result.savedState;
}

uint32_t Crc(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return static_cast<uint32_t>(crc32(0L, bytes.data() + from, static_cast<uInt>(to - from)));
}

class StateFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        data = new ScratchFolder("state-data");
        setenv("XDG_DATA_HOME", data->Path().c_str(), 1);
        other = new std::vector<uint8_t>(RunAndSave("text", 50));
        real = new std::vector<uint8_t>(RunAndSave("demo", 70));
    }
    static void TearDownTestSuite() {
        unsetenv("XDG_DATA_HOME");
        delete real;
        delete other;
        delete data;
    }
    void SetUp() override {
        // The demo placed and run, as the last suite-level run left it.
        ASSERT_TRUE(RomReady);
        Run_Backend().messages.clear();
        SetBackend(&Run_Backend());
        Menu_Emu_Slot_Click(4);
        Note_Hide();
    }

    // Puts bytes in slot 4's file and loads it with the command: it must be
    // refused with one box naming `reason`, and change nothing.
    void ExpectRefused(const std::vector<uint8_t>& bytes, StateError reason,
                       const std::string& what) {
        WriteBytes(SaveState_SlotPath(4), bytes);
        const MachineSnapshot before = MachineSnapshot::Take();
        Run_Backend().messages.clear();
        Menu_Emu_LoadState_Click();
        const MachineSnapshot after = MachineSnapshot::Take();
        EXPECT_EQ(after.DifferenceFrom(before), "") << what;
        ASSERT_EQ(Run_Backend().messages.size(), 1u) << what;
        EXPECT_EQ(Run_Backend().messages[0].text, std::string("State 4 was not loaded: ") +
                                                      SaveState_ErrorText(reason) +
                                                      ".\nThe game is left as it was.")
            << what;
        EXPECT_EQ(Run_Backend().messages[0].icon, MsgIcon::Exclamation);
        EXPECT_FALSE(Emu.lblnote.Visible() && Emu.lblnote.Caption() == "State 4 loaded");
    }

    static StateError Decode(const std::vector<uint8_t>& bytes) {
        MachineState state;
        return SaveState_Decode(bytes.data(), bytes.size(), ROM_PlacedChecksum, state);
    }

    static inline ScratchFolder* data = nullptr;
    static inline std::vector<uint8_t>* real = nullptr;  // demo's
    static inline std::vector<uint8_t>* other = nullptr; // text's
};

TEST_F(StateFileTest, TheRealFileLoadsAndIsSmall) {
    ASSERT_EQ(Decode(*real), StateError::None);
    EXPECT_LT(real->size(), 128u * 1024u);
    WriteBytes(SaveState_SlotPath(4), *real);
    Run_Backend().messages.clear();
    Menu_Emu_LoadState_Click();
    EXPECT_TRUE(Run_Backend().messages.empty());
    EXPECT_TRUE(Emu.lblnote.Visible());
    EXPECT_EQ(Emu.lblnote.Caption(), "State 4 loaded");
}

TEST_F(StateFileTest, EveryTruncationIsRefusedAsIncomplete) {
    for (size_t n = 0; n < real->size(); ++n) {
        const std::vector<uint8_t> cut(real->begin(), real->begin() + static_cast<long>(n));
        ASSERT_EQ(Decode(cut), StateError::Truncated) << "cut to " << n << " bytes";
    }
    // Through the command, with the machine compared: the header's ends, the
    // first section, and lengths spread over the file.
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{31}, size_t{32},
                     size_t{47}, size_t{48}, real->size() / 3, real->size() / 2,
                     real->size() - 5, real->size() - 4, real->size() - 1})
        ExpectRefused(std::vector<uint8_t>(real->begin(), real->begin() + static_cast<long>(n)),
                      StateError::Truncated, "cut to " + std::to_string(n) + " bytes");
}

TEST_F(StateFileTest, RandomBitFlipsAreRefusedAsDamaged) {
    std::mt19937 random(19);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> flipped = *real;
        const size_t at = random() % flipped.size();
        flipped[at] = static_cast<uint8_t>(flipped[at] ^ (1u << (random() % 8)));
        // A flip in the magic makes it no state file at all.
        const StateError expected = at < 8 ? StateError::NotAState : StateError::Corrupt;
        ASSERT_EQ(Decode(flipped), expected) << "bit flipped in byte " << at;
        if (i % 100 == 0)
            ExpectRefused(flipped, expected, "bit flipped in byte " + std::to_string(at));
    }
    // Several flips at once, and a byte appended.
    std::vector<uint8_t> many = *real;
    for (int i = 0; i < 40; ++i)
        many[32 + random() % (many.size() - 32)] ^= 0x10;
    ExpectRefused(many, StateError::Corrupt, "forty flips");
    std::vector<uint8_t> longer = *real;
    longer.push_back(0);
    ExpectRefused(longer, StateError::Corrupt, "one byte more");
}

// A file whose header and checksums are right but whose content is not, as
// a hand-made file could be: refused all the same.
TEST_F(StateFileTest, ValuesTheMachineCannotHoldAreRefused) {
    MachineState state;
    ASSERT_EQ(SaveState_Decode(real->data(), real->size(), ROM_PlacedChecksum, state),
              StateError::None);
    struct Bad {
        const char* what;
        void (*spoil)(MachineState&);
    };
    const Bad cases[] = {
        {"A register above 255", [](MachineState& s) { s.CPU_A = 256; }},
        {"a program counter past $FFFF", [](MachineState& s) { s.CPU_PC = 0x10000; }},
        {"a flag neither set nor clear", [](MachineState& s) { s.Flag_D = 1; }},
        {"a sprite address past 255", [](MachineState& s) { s.SPR_Addr = 300; }},
        {"a joypad shift past 512", [](MachineState& s) { s.Pad_Shift = 1024; }},
        {"a saved sprite piece off the picture",
         [](MachineState& s) { s.SpriteSaveX[0] = 10, s.SpriteSaveY[0] = 500; }},
        {"a screen with pixels missing", [](MachineState& s) { s.Pant[1].pop_back(); }},
        {"a cycle carry of a whole frame", [](MachineState& s) { s.Position.CycleCarry = -22016; }},
    };
    for (const Bad& bad : cases) {
        MachineState spoilt = state;
        bad.spoil(spoilt);
        std::vector<uint8_t> bytes;
        SaveState_Encode(spoilt, ROM_PlacedChecksum, bytes);
        ExpectRefused(bytes, StateError::Corrupt, bad.what);
    }
}

// The box keeps its short reason; standard error names the section and the
// check, for whoever looks into a file that was refused.
TEST_F(StateFileTest, ADamagedFileIsLoggedWithItsSectionAndCheck) {
    MachineState state;
    ASSERT_EQ(Decode(*real), StateError::None);
    SaveState_Decode(real->data(), real->size(), ROM_PlacedChecksum, state);
    state.CPU_PC = 0x10000;
    std::vector<uint8_t> bytes;
    SaveState_Encode(state, ROM_PlacedChecksum, bytes);

    ScratchFolder dir("stderr");
    const std::string log = dir.Path() + "/stderr";
    std::fflush(stderr);
    const int saved = dup(2);
    const int to = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(to, 0);
    dup2(to, 2);
    close(to);
    ExpectRefused(bytes, StateError::Corrupt, "a program counter past $FFFF");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    const std::vector<uint8_t> text = ReadBytes(log);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "quillaro: State 4 was not loaded: the file is damaged (section CPU: the check "
              "\"PC in 0 to $FFFF\" fails)\n");
}

// A pipe, a device or a folder where the slot's file should be is no file to
// read, and the box says so rather than an error that never happened.
TEST_F(StateFileTest, ASlotThatIsNoRegularFileSaysSo) {
    const std::string slot = SaveState_SlotPath(4);
    fs::create_directories(fs::path(slot).parent_path());
    ScratchFolder dir("not-regular");
    const std::string pipe = dir.Path() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& target : {pipe, std::string("/dev/zero"), dir.Path()}) {
        fs::remove(slot);
        fs::create_symlink(target, slot);
        const MachineSnapshot before = MachineSnapshot::Take();
        Run_Backend().messages.clear();
        Menu_Emu_LoadState_Click();
        EXPECT_EQ(MachineSnapshot::Take().DifferenceFrom(before), "") << target;
        ASSERT_EQ(Run_Backend().messages.size(), 1u) << target;
        EXPECT_EQ(Run_Backend().messages[0].text,
                  "State 4 could not be read: not a regular file.\nThe game is left as it was.")
            << target;
    }
    fs::remove(slot);
}

TEST_F(StateFileTest, AnotherCartridgesStateIsRefused) {
    ExpectRefused(*other, StateError::OtherCartridge, "text's state in the demo's slot");
}

TEST_F(StateFileTest, ANewerVersionIsRefusedAsNewer) {
    std::vector<uint8_t> newer = *real;
    newer[8] = 2; // format version, with both checksums made right again
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            newer[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(28, Crc(newer, 0, 28));
    put(newer.size() - 4, Crc(newer, 0, newer.size() - 4));
    ExpectRefused(newer, StateError::Newer, "version 2");
    // Damage comes first: a newer file that is damaged says so.
    newer[100] ^= 1;
    ExpectRefused(newer, StateError::Corrupt, "version 2, damaged");
}

TEST_F(StateFileTest, OtherFilesAreNoStates) {
    ExpectRefused({'h', 'e', 'l', 'l', 'o', '\n'}, StateError::NotAState, "a text file");
    ExpectRefused(ReadBytes(RomPath("demo")), StateError::NotAState, "a cartridge image");
}

TEST_F(StateFileTest, AMissingSlotSaysSo) {
    fs::remove(SaveState_SlotPath(4));
    const MachineSnapshot before = MachineSnapshot::Take();
    Menu_Emu_LoadState_Click();
    EXPECT_EQ(MachineSnapshot::Take().DifferenceFrom(before), "");
    ASSERT_EQ(Run_Backend().messages.size(), 1u);
    EXPECT_EQ(Run_Backend().messages[0].text, "There is no State 4 of this cartridge to load.");
}

// The files of format version 1 pinned in the test data, written once by
// quillaro-run and never to be rewritten: every later version must load them.
struct Pinned {
    std::string file, rom;
};
void PrintTo(const Pinned& c, std::ostream* os) { *os << c.file; }

class PinnedStates : public ::testing::TestWithParam<Pinned> {};

TEST_P(PinnedStates, LoadWhole) {
    const Pinned& p = GetParam();
    const std::vector<uint8_t> bytes = ReadBytes(std::string(QUILLARO_STATE_DATA) + "/" + p.file);
    ASSERT_FALSE(bytes.empty()) << p.file;

    // Loaded between two frames of a run of its cartridge, the machine is
    // then exactly what the file holds.
    RunOptions options;
    options.cartridge = RomPath(p.rom);
    options.frames = 1;
    MachineState pinned;
    StateError refusal = StateError::Corrupt;
    std::vector<uint8_t> expected, loaded;
    options.afterFrame = [&](int64_t) {
        refusal = SaveState_Decode(bytes.data(), bytes.size(), ROM_PlacedChecksum, pinned);
        if (refusal != StateError::None) return;
        SaveState_Apply(pinned);
        Pad_Buttons = pinned.Pad_Buttons; // a load leaves the held buttons alone
        MachineState now;
        SaveState_Capture(now);
        SaveState_Encode(now, ROM_PlacedChecksum, loaded);
        SaveState_Encode(pinned, ROM_PlacedChecksum, expected);
    };
    const RunResult result = Run_Cartridge(options);
    ASSERT_TRUE(result.loaded);
    ASSERT_EQ(refusal, StateError::None) << SaveState_ErrorText(refusal);
    EXPECT_TRUE(loaded == expected) << "the machine is not what " << p.file << " holds";

    // And the runner goes on from it.
    ScratchFolder dir("pinned");
    const ProcessResult run =
        RunProcess(ShellQuoted(QUILLARO_RUN) + " --load-state " +
                   ShellQuoted(std::string(QUILLARO_STATE_DATA) + "/" + p.file) +
                   " --frames 30 " + ShellQuoted(RomPath(p.rom)));
    EXPECT_EQ(run.status, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Version1, PinnedStates,
                         ::testing::Values(Pinned{"demo-v1.state", "demo"},
                                           Pinned{"sprites-v1.state", "sprites"},
                                           Pinned{"mapper3-v1.state", "mapper3"},
                                           Pinned{"joypad-v1.state", "joypad"}),
                         [](const ::testing::TestParamInfo<Pinned>& info) {
                             return info.param.rom;
                         });

} // namespace

