/*
 * Calls the window's key handlers directly with key codes, characters and modifier masks, then
 * checks what they leave in Pad_Buttons, FrameSkip, the label and the settings file, or which menu
 * entries they run. The tests are mostly table loops inside a single test, so each round sets its
 * own starting state instead of relying on SetUp. The second fixture replaces the Click handlers
 * of the shared Emu window with recorders and must put the real ones back afterwards.
 */
#include <functional>
#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "settings/ini.h"

namespace {

// FrontendTest::SetUp gives each test the default key map and Pad_Buttons at 0. It does not set
// FrameSkip, so a test that depends on it assigns it first.
class KeyboardTest : public FrontendTest {};

struct KeyCase {
    int16_t code;
    uint8_t bit; // 0 for a key that drives no button
};

// The eight joypad keys, and codes next to them or equal to the map's
// characters read another way, which must drive nothing.
const KeyCase kKeys[] = {
    {90, 0x01}, {88, 0x02}, {65, 0x04}, {83, 0x08}, // Z X A S
    {38, 0x10}, {40, 0x20}, {37, 0x40}, {39, 0x80}, // Up Down Left Right
    {122, 0},   {120, 0},   {97, 0},    {115, 0},   // z x a s
    {36, 0},    {41, 0},    {89, 0},    {13, 0},    {32, 0}, {0, 0}, {-1, 0}, {255, 0},
};

TEST_F(KeyboardTest, EachMapKeyDrivesItsOwnBitAndNoOtherCodeDrivesAny) {
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(testing::Message() << "key code " << k.code);
        Pad_Buttons = 0;
        Emu_KeyDown(k.code, 0);
        // The whole byte is compared, so a key that also set another button's bit would fail; for
        // a key with bit 0 the byte must stay 0.
        EXPECT_EQ(Pad_Buttons, k.bit);
        Emu_KeyUp(k.code, 0);
        EXPECT_EQ(Pad_Buttons, 0);
        // Releasing clears only its own bit.
        Pad_Buttons = 0xFF;
        Emu_KeyUp(k.code, 0);
        // From a full byte, releasing key 90 (bit 0x01) must leave 0xFE, and a key with bit 0 must
        // leave 0xFF.
        EXPECT_EQ(Pad_Buttons, 0xFF & ~k.bit);
    }
}

TEST_F(KeyboardTest, ModifiersBlockKeyDownAndKeyUp) {
    // Each modifier bit alone, then all three together.
    for (int16_t shift : {1, 2, 4, 7}) {
        SCOPED_TRACE(testing::Message() << "modifiers " << shift);
        Pad_Buttons = 0;
        Emu_KeyDown(90, shift);
        EXPECT_EQ(Pad_Buttons, 0);
        // Pressed plainly, released with a modifier held: stays held.
        Emu_KeyDown(90, 0);
        Emu_KeyUp(90, shift);
        EXPECT_EQ(Pad_Buttons, 0x01);
        // The button kept by the blocked release is not stuck: a plain release still clears it.
        Emu_KeyUp(90, 0);
        EXPECT_EQ(Pad_Buttons, 0);
    }
}

TEST_F(KeyboardTest, TwoKeysHeldAndOneReleased) {
    Emu_KeyDown(83, 0);
    Emu_KeyDown(39, 0);
    // Key 83 gives 0x08 and key 39 gives 0x80, together 0x88.
    EXPECT_EQ(Pad_Buttons, 0x88);
    Emu_KeyUp(83, 0);
    EXPECT_EQ(Pad_Buttons, 0x80);
}

TEST_F(KeyboardTest, LosingTheFocusReleasesEveryButton) {
    for (int16_t code : {90, 88, 38, 37})
        Emu_KeyDown(code, 0);
    // The four keys give 0x01, 0x02, 0x10 and 0x40, so 0x53; without this check the test would
    // pass even if no press had registered.
    ASSERT_NE(Pad_Buttons, 0);
    Emu_LostFocus();
    EXPECT_EQ(Pad_Buttons, 0);
}

struct SkipKeyCase {
    int16_t start;
    int16_t key;
    int16_t after;
    bool written; // the settings file and the label change
};

// Starts outside 0 to 25 show that a value is stepped, not clamped, and that only the limit in the
// direction of the step counts: 30 stays 30 on '+' but becomes 29 on '-', and -2 becomes -1 on
// '+'.
const SkipKeyCase kSkipKeys[] = {
    {0, '+', 1, true},   {24, '+', 25, true}, {25, '+', 25, false}, {30, '+', 30, false},
    {-2, '+', -1, true}, {1, '-', 0, true},   {0, '-', 0, false},   {-2, '-', -2, false},
    {30, '-', 29, true}, {5, '=', 5, false},  {5, '_', 5, false},   {5, 'a', 5, false},
};

TEST_F(KeyboardTest, PlusAndMinusMoveFrameSkipWithinZeroToTwentyFiveAndStoreIt) {
    for (const SkipKeyCase& k : kSkipKeys) {
        SCOPED_TRACE(testing::Message() << k.start << " then '" << char(k.key) << "'");
        // With the file gone before each key, its existence afterwards can only come from this key
        // press.
        std::filesystem::remove(dir + "/quillaro.ini");
        FrameSkip = k.start;
        // A caption no step could produce, so an unwanted label update shows.
        Emu.lblfrmskp.SetCaption("label");
        Emu_KeyPress(k.key);
        EXPECT_EQ(FrameSkip, k.after);
        if (k.written) {
            EXPECT_EQ(Emu.lblfrmskp.Caption(), std::to_string(k.after));
            EXPECT_EQ(Ini_Read("General", "frameskip"), std::to_string(k.after));
        } else {
            EXPECT_EQ(Emu.lblfrmskp.Caption(), "label");
            EXPECT_FALSE(std::filesystem::exists(dir + "/quillaro.ini"));
        }
    }
}

// ---- The menus' keys -------------------------------------------------------------

// The entries' commands swapped for counters, so that a key shows what it
// runs without running it.
class CommandKeyTest : public FrontendTest {
  protected:
    struct Keyed {
        const char* what;
        MenuEntry& entry;
    };
    std::vector<Keyed> Entries() {
        std::vector<Keyed> all = {
            {"Load ROM", Emu.Menu_File_Open},       {"Quit", Emu.Menu_File_Exit},
            {"Save State", Emu.Menu_Emu_SaveState}, {"Load State", Emu.Menu_Emu_LoadState},
            {"Full Screen", Emu.Menu_Video_FullScreen},
            {"Save Screenshot", Emu.Menu_Video_Screenshot}, {"About", Emu.Menu_Help_About},
        };
        static const char* kSlots[9] = {"Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5",
                                        "Slot 6", "Slot 7", "Slot 8", "Slot 9"};
        for (int n = 0; n < 9; ++n)
            all.push_back({kSlots[n], Emu.Menu_Emu_Slot[n]});
        return all;
    }
    // The base SetUp runs first; each entry's handler and enabled state are then saved before
    // being overwritten. Everything is enabled so that a key's result does not depend on the state
    // the window was left in.
    void SetUp() override {
        FrontendTest::SetUp();
        for (Keyed& k : Entries()) {
            saved.push_back({&k.entry, k.entry.Click, k.entry.Enabled()});
            // The closure holds this fixture's address while the entry belongs to the longer-lived
            // Emu, so TearDown has to remove it. The ';' keeps repeated runs countable in ran.
            k.entry.Click = [this, what = std::string(k.what)] { ran += what + ";"; };
            k.entry.SetEnabled(true);
        }
    }
    // Only Click and the enabled state are restored; a test that hides an entry must show it again
    // itself.
    void TearDown() override {
        for (const Saved& s : saved) {
            s.entry->Click = s.click;
            s.entry->SetEnabled(s.enabled);
        }
        FrontendTest::TearDown();
    }
    struct Saved {
        MenuEntry* entry;
        std::function<void()> click;
        bool enabled;
    };
    std::vector<Saved> saved;
    std::string ran;
};

struct CommandKeyCase {
    int16_t code;
    int16_t shift;
    const char* runs; // "" for a key that is no entry's
};

// Modifiers must match exactly: 13 runs Full Screen with 4, but nothing with 0 or with 6 (4 + 2).
// Codes 97 to 105 pick slots by code - 96, so 101 is Slot 5, while 96 and '0' pick none.
const CommandKeyCase kCommandKeys[] = {
    {116, 0, "Save State;"},      {118, 0, "Load State;"},    {122, 0, "Full Screen;"},
    {13, 4, "Full Screen;"},      {108, 4, "Full Screen;"},   {123, 0, "Save Screenshot;"},
    {76, 2, "Load ROM;"},         {120, 0, "Quit;"},          {112, 0, "About;"},
    {'1', 0, "Slot 1;"},          {'9', 0, "Slot 9;"},        {97, 0, "Slot 1;"},
    {105, 0, "Slot 9;"},          {101, 0, "Slot 5;"},
    // With another modifier, or none where one is wanted, no entry's.
    {116, 1, ""},                 {122, 2, ""},               {13, 0, ""},
    {108, 0, ""},                 {13, 6, ""},                {76, 0, ""},
    {76, 6, ""},                  {'1', 1, ""},               {'0', 0, ""},
    {96, 0, ""},                  {115, 4, ""},
    // The joypad's, the frame skip's and fast-forward's keys are not commands.
    {90, 0, ""},                  {38, 0, ""},                {kKeyTab, 0, ""},
    {256 + '+', 0, ""},           {107, 0, ""},               {109, 0, ""},
    {kKeyEscape, 0, ""},          {0, 0, ""},                 {-1, 0, ""},
};

TEST_F(CommandKeyTest, EachKeyRunsItsEntryOncePerPressAndHeldRepeatsRunNothing) {
    for (const CommandKeyCase& k : kCommandKeys) {
        SCOPED_TRACE(testing::Message() << "key " << k.code << " with modifiers " << k.shift);
        const bool keyed = k.runs[0] != '\0';
        ran.clear();
        // This query must run nothing itself: ran is compared only after the real press below, so
        // a run here would appear as a second name.
        EXPECT_EQ(Emu_IsCommandKey(k.code, k.shift), keyed);
        EXPECT_EQ(Emu_CommandKey(k.code, k.shift, false), keyed);
        EXPECT_EQ(ran, k.runs);
        // Held: the repeats are the key's still, and run nothing.
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(Emu_CommandKey(k.code, k.shift, true), keyed);
        EXPECT_EQ(ran, k.runs);
        // Released and pressed again: once more.
        EXPECT_EQ(Emu_CommandKey(k.code, k.shift, false), keyed);
        EXPECT_EQ(ran, keyed ? std::string(k.runs) + k.runs : "");
    }
}

TEST_F(CommandKeyTest, ADisabledOrHiddenEntryRunsNothingButKeepsItsKey) {
    Emu.Menu_Emu_SaveState.SetEnabled(false);
    // True means the key is still claimed by its entry, even though the command did not run.
    EXPECT_TRUE(Emu_CommandKey(116, 0, false));
    Emu.Menu_Help_About.SetVisible(false);
    EXPECT_TRUE(Emu_CommandKey(112, 0, false));
    // Visibility is not part of what TearDown restores, so it is put back here for later tests.
    Emu.Menu_Help_About.SetVisible(true);
    EXPECT_EQ(ran, "");
    // An entry left enabled and visible still records its run, so the empty ran above was not due
    // to a dead recorder.
    EXPECT_TRUE(Emu_CommandKey(118, 0, false));
    EXPECT_EQ(ran, "Load State;");
}

} // namespace
