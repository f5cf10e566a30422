/*
 * Runs the palette menu command against a headless backend and checks what it leaves behind: the
 * checked entry, the label, the settings text and, on a running machine, the reset. The fixture
 * points the backend at a scratch folder, so the settings file can be read back as plain text. The
 * emulator state and the window are globals shared between tests, so the fixture puts them in a
 * known state before each one.
 */
#include "frontend/video/palette.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cpu/cpu.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "platform/headless.h"
#include "settings/ini.h"
#include "tests/common/scratch_folder.h"

namespace {

// Notes what the settings file holds at the moment a message box opens.
struct WatchingBackend : HeadlessBackend {
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override {
        storedAtMessage.push_back(Ini_Read("Video", "palette"));
        HeadlessBackend::MessageBox(text, caption, icon);
    }
    std::vector<std::string> storedAtMessage;
};

class PaletteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_.folder = dir_;
        SetBackend(&backend_);
        EmuRunning = StopRequest = RomReady = kFalse;
        for (int i = 1; i <= 8; ++i)
            Emu.PaletteEntry(i)->SetChecked(false);
        Emu.lblpal.SetCaption(" wpal");
    }
    void TearDown() override {
        // The backend is a member of the fixture, so the global pointer to it is dropped before
        // the fixture is destroyed.
        SetBackend(nullptr);
        EmuRunning = kFalse;
    }
    std::string IniText() const {
        std::ifstream in(dir_ + "/quillaro.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns 0 when nothing is checked and -1 when several entries are: with 2 and 5 checked,
    // found goes 0, 2, -1, and further hits keep it at -1.
    int CheckedEntry() const {
        int found = 0;
        for (int i = 1; i <= 8; ++i)
            if (Emu.PaletteEntry(i)->Checked()) found = found ? -1 : i;
        return found;
    }

    // Must stay declared before dir_, whose initializer calls Path() on it.
    ScratchFolder scratch_{"pal"};
    const std::string dir_ = scratch_.Path();
    WatchingBackend backend_;
};

TEST_F(PaletteTest, EachEntryChecksLabelsAndStores) {
    struct Row {
        int n;
        const char *label, *value;
    };
    const Row rows[] = {
        {1, " VS Excite Bike", "vsexcite"}, {2, " LCD Screen", "lcd"},
        {3, " Black && White", "bw"},       {4, " Red", "red"},
        {5, " Pellwort", "pellwort"},       {6, " Sarvello", "sarvello"},
        {7, " Dunmere", "dunmere"},         {8, " Quillaro Personal", "quillaro"},
    };
    CPU_PC = 0x1234;
    for (const Row& r : rows) {
        menu_pal_Click(r.n);
        EXPECT_EQ(CheckedEntry(), r.n);
        EXPECT_EQ(Emu.lblpal.Caption(), r.label);
        EXPECT_STREQ(Palette_SettingsValue(r.n), r.value);
        // Comparing the whole file also shows that each choice replaces the last value and adds no
        // second line.
        EXPECT_EQ(IniText(), std::string("[Video]\npalette=") + r.value + "\n");
    }
    EXPECT_EQ(CPU_PC, 0x1234) << "a stopped machine must not be reset";
    EXPECT_TRUE(backend_.messages.empty());
}

TEST_F(PaletteTest, NumbersOutsideTheMenuDoNothing) {
    // Starts from a valid choice, so that an ignored number can be told from one that clears the
    // selection.
    menu_pal_Click(2);
    for (int n : {0, 9, -1, 1000}) {
        menu_pal_Click(n);
        EXPECT_EQ(CheckedEntry(), 2) << n;
        EXPECT_EQ(Emu.lblpal.Caption(), " LCD Screen") << n;
        EXPECT_STREQ(Palette_SettingsValue(n), "") << n;
    }
    EXPECT_EQ(IniText(), "[Video]\npalette=lcd\n");
}

// On a running machine the command resets it through the Reset command; the
// value is stored before that, since the restarted run may never return.
TEST_F(PaletteTest, RunningMachineIsResetAfterTheValueIsStored) {
    // The reset vector is stored low byte first: 0x00 then 0xC0 gives 0xC000, which differs from
    // the starting 0x8123.
    CPU_Memory[0xFFFC] = 0x00;
    CPU_Memory[0xFFFD] = 0xC0;
    CPU_PC = 0x8123;
    EmuRunning = kTrue;
    RomReady = kFalse; // the Start step then shows its message instead of running
    menu_pal_Click(2);
    EXPECT_EQ(CPU_PC, 0xC000) << "the Reset command did not run";
    ASSERT_EQ(backend_.messages.size(), 1u);
    EXPECT_EQ(backend_.messages[0].text, "An Error Ocured while trying to process this ROM");
    EXPECT_EQ(backend_.storedAtMessage, std::vector<std::string>{"lcd"});
    EXPECT_EQ(CheckedEntry(), 2);
}

} // namespace
