// Keys and gamepad inputs of the user's choice: the mapping the keyboard and
// pads play by, what is refused and why, the defaults, the settings section,
// and the Configure Keys window that changes them.
#include "frontend/input/keymap.h"

#include <string>
#include <utility>
#include <vector>

#include "frontend/helpwindows.h"
#include "frontend/input/keyconfig.h"
#include "frontend_fixture.h"

namespace {

// Key codes as Emu_KeyDown takes them. Letters and digits are written as their upper-case ASCII
// characters, but function and keypad keys need names because their codes look like lower-case
// letters: 112 is F1 here, not 'p', and 97 is Num 1, not 'a'.
constexpr int16_t kF1 = 112, kF4 = 115, kF5 = 116, kF7 = 118, kF9 = 120, kF11 = 122, kF12 = 123;
constexpr int16_t kNum1 = 97, kNum9 = 105, kNumPlus = 107, kNumMinus = 109;
// Punctuation goes by the character it types, moved up by 256 so that it cannot meet a key code:
// '+' is 43, so Char('+') is 299, while Num + is 107. Pass plain ASCII; where char is signed, a
// higher character is negative and would fall below 256.
constexpr int16_t Char(char c) {
    return static_cast<int16_t>(256 + c);
}

class KeyMapTest : public FrontendTest {
  protected:
    // KeyMap and PadMap are globals and outlive the test, so a changed mapping left behind would
    // reach the next test in the same process.
    void TearDown() override {
        KeyMap_SetDefaults();
        FrontendTest::TearDown();
    }
    // Presses and releases one key without modifiers and returns the button bits it set: 'Z' gives
    // 0x01, 'S' gives 0x08, a key that plays nothing gives 0. Pad_Buttons is cleared first, so the
    // result is this key's alone.
    static uint8_t Played(int16_t code) {
        Pad_Buttons = 0;
        Emu_KeyDown(code, 0);
        const uint8_t bits = Pad_Buttons;
        Emu_KeyUp(code, 0);
        EXPECT_EQ(Pad_Buttons, 0) << "key " << code << " released";
        return bits;
    }
};

// The index in KeyMap and PadMap is the button's bit number: 0 A, 1 B, 2 Select, 3 Start, 4 Up, 5
// Down, 6 Left, 7 Right. The boxes of the Configure Keys window are numbered the same way.
TEST_F(KeyMapTest, TheDefaultsAreTheDesignedKeysAndTheOriginalPadMapping) {
    const int16_t designed[8] = {'Z', 'X', 'A', 'S', 38, 40, 37, 39};
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(KeyMap[b], designed[b]) << JoypadButtonName(b);
        EXPECT_EQ(Played(designed[b]), 1 << b) << JoypadButtonName(b);
    }
    struct Pad {
        PadInput in;
        uint8_t bits;
    };
    // A button may have several inputs, as X and B both give 0x02 and each direction has the D-pad
    // and the left stick. The rows with 0 are inputs that play nothing by default.
    const Pad pads[] = {
        {PadInput::A, 0x01},         {PadInput::X, 0x02},          {PadInput::B, 0x02},
        {PadInput::Back, 0x04},      {PadInput::Start, 0x08},      {PadInput::DpadUp, 0x10},
        {PadInput::LeftYMinus, 0x10}, {PadInput::DpadDown, 0x20},  {PadInput::LeftYPlus, 0x20},
        {PadInput::DpadLeft, 0x40},  {PadInput::LeftXMinus, 0x40}, {PadInput::DpadRight, 0x80},
        {PadInput::LeftXPlus, 0x80}, {PadInput::Y, 0},             {PadInput::Guide, 0},
        {PadInput::LeftShoulder, 0}, {PadInput::LeftTrigger, 0},   {PadInput::RightXPlus, 0},
    };
    for (const Pad& p : pads)
        EXPECT_EQ(PadMap_Bits(PadBit(p.in)), p.bits) << PadInputName(p.in);
    EXPECT_EQ(PadMap_Bits(PadBit(PadInput::A) | PadBit(PadInput::DpadLeft)), 0x41);
    EXPECT_TRUE(KeyMap_IsDefault());
    EXPECT_EQ(PadInputsLabel(PadMap[1]), "B or X");
    EXPECT_EQ(PadInputsLabel(PadMap[4]), "D-pad up or Stick up");
}

TEST_F(KeyMapTest, TheKeyboardPlaysByTheMap) {
    // Writing the map is enough: a key press is looked up in it directly, so no reload is needed,
    // and the replaced keys Z and 38 fall silent at once.
    KeyMap[0] = 'Q';       // A
    KeyMap[4] = Char('['); // Up
    EXPECT_EQ(Played('Q'), 0x01);
    EXPECT_EQ(Played('Z'), 0);
    EXPECT_EQ(Played(Char('[')), 0x10);
    EXPECT_EQ(Played(38), 0);
    EXPECT_EQ(Played('X'), 0x02); // the others as they were
    // The modifier rule holds for every key.
    Emu_KeyDown('Q', 1);
    // The last argument of Emu_KeyDown holds modifier bits, 1 for Shift, 2 for Ctrl and 4 for Alt.
    // Q alone gave 0x01 above; with Shift it gives nothing. Played released the earlier keys, so
    // Pad_Buttons was 0 before.
    EXPECT_EQ(Pad_Buttons, 0);
}

struct Refusal {
    int16_t code;
    int16_t shift;
    const char* why;
};
// GoogleTest finds this by the argument type and describes a failing parameter with it, rather
// than as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << KeyName(r.code) << " with modifiers " << r.shift;
}
class RefusalTest : public KeyMapTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, TheKeyIsRefusedWithItsReason) {
    const Refusal& r = GetParam();
    // For B: Z plays A already.
    EXPECT_EQ(KeyMap_Refusal(r.code, r.shift, 1), r.why);
}

// Modifiers must match exactly for a shortcut to be named: L with 2 is the ROM browser, but L with
// 6, Ctrl and Alt together, gets the general sentence. A modifier key gets its own sentence
// whether its bit is set or not. Codes that are no key, such as 0 and 1000, get one that names no
// key.
INSTANTIATE_TEST_SUITE_P(
    Keys, RefusalTest,
    ::testing::Values(
        Refusal{kF1, 0, "F1 is the program's own: it opens the About window."},
        Refusal{kF5, 0, "F5 is the program's own: it saves the state."},
        Refusal{kF7, 0, "F7 is the program's own: it loads the state."},
        Refusal{kF9, 0, "F9 is the program's own: it quits."},
        Refusal{kF11, 0, "F11 is the program's own: it switches to full screen."},
        Refusal{kF12, 0, "F12 is the program's own: it saves a screenshot."},
        Refusal{kKeyTab, 0, "Tab is the program's own: it runs the machine fast while it is held."},
        Refusal{'1', 0, "1 is the program's own: it chooses a state slot."},
        Refusal{'9', 0, "9 is the program's own: it chooses a state slot."},
        Refusal{kNum1, 0, "Num 1 is the program's own: it chooses a state slot."},
        Refusal{Char('+'), 0, "+ is the program's own: it raises the frame skip."},
        Refusal{kNumPlus, 0, "Num + is the program's own: it raises the frame skip."},
        Refusal{Char('-'), 0, "- is the program's own: it lowers the frame skip."},
        Refusal{kNumMinus, 0, "Num - is the program's own: it lowers the frame skip."},
        Refusal{'L', 2, "Ctrl+L is the program's own: it opens the ROM browser."},
        Refusal{kF4, 4, "Alt+F4 is the program's own: it quits."},
        Refusal{'Q', 1, "Press the key alone: a key held with Shift, Ctrl or Alt plays no button."},
        Refusal{'L', 6, "Press the key alone: a key held with Shift, Ctrl or Alt plays no button."},
        Refusal{kNum9, 0, "Num 9 is the program's own: it chooses a state slot."},
        // Shift, Ctrl or Alt alone, with its own bit or without.
        Refusal{kKeyShift, 1, "Shift plays no button: while Shift, Ctrl or Alt is held, no key plays one."},
        Refusal{kKeyShift, 0, "Shift plays no button: while Shift, Ctrl or Alt is held, no key plays one."},
        Refusal{kKeyCtrl, 2, "Ctrl plays no button: while Shift, Ctrl or Alt is held, no key plays one."},
        Refusal{kKeyAlt, 4, "Alt plays no button: while Shift, Ctrl or Alt is held, no key plays one."},
        Refusal{kKeyAlt, 6, "Alt plays no button: while Shift, Ctrl or Alt is held, no key plays one."},
        Refusal{kKeyEscape, 1, "Press the key alone: a key held with Shift, Ctrl or Alt plays no button."},
        Refusal{0, 0, "That key cannot play a button."},
        Refusal{1000, 0, "That key cannot play a button."},
        Refusal{'Z', 0, "Z plays A already."},
        Refusal{39, 0, "Right plays Right already."}));

// Near neighbours of refused keys: 0 and Num 0 beside the slot digits 1 to 9, F4 and L without
// their modifiers, = beside +. X passes because it is already B's, the button asked for. 27 is
// Esc, allowed here although the Configure Keys window takes it as its cancel key.
TEST_F(KeyMapTest, KeysThatMayPlayAButton) {
    for (int16_t code : {int16_t{'X'}, int16_t{'0'}, int16_t{'Q'}, int16_t{'L'}, int16_t{32},
                         int16_t{13}, int16_t{27}, int16_t{96}, int16_t{kF4}, int16_t{113},
                         Char('='), Char('\''), Char('(')})
        EXPECT_EQ(KeyMap_Refusal(code, 0, 1), "") << KeyName(code);
}

TEST_F(KeyMapTest, OnePadInputForOneButton) {
    EXPECT_EQ(PadMap_Refusal(PadInput::A, 1), "A plays A already.");
    EXPECT_EQ(PadMap_Refusal(PadInput::LeftYMinus, 0), "Stick up plays Up already.");
    EXPECT_EQ(PadMap_Refusal(PadInput::X, 1), ""); // B's own
    EXPECT_EQ(PadMap_Refusal(PadInput::Y, 1), "");
    EXPECT_EQ(PadMap_Refusal(PadInput::Count, 1), "That input cannot play a button.");
}

// ---- The settings section ---------------------------------------------------------

struct Stored {
    const char* what;
    const char* file;
    int16_t keyA, keyUp;     // KeyMap[0], KeyMap[4]
    uint32_t padA, padB;     // PadMap[0], PadMap[1]
    // Rows that omit it demand that nothing at all is printed.
    const char* said = "";   // on standard error
};
void PrintTo(const Stored& s, std::ostream* os) {
    *os << s.what;
}
class StoredTest : public KeyMapTest, public ::testing::WithParamInterface<Stored> {};

constexpr uint32_t kPadA = PadBit(PadInput::A);
constexpr uint32_t kPadB = PadBit(PadInput::X) | PadBit(PadInput::B);

// Emu_Load is the start-up path: it reads the section, judges the keys and the pad inputs as two
// separate halves, and falls back to the defaults for a half that fails.
TEST_P(StoredTest, StartUpTakesAValidMappingAndOtherwiseTheDefaults) {
    const Stored& s = GetParam();
    if (*s.file) WriteSettings(s.file);
    KeyMap[0] = 'P'; // start-up must set every button either way
    PadMap[0] = 0;
    testing::internal::CaptureStderr();
    Emu_Load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), s.said);
    EXPECT_EQ(KeyMap[0], s.keyA);
    EXPECT_EQ(KeyMap[4], s.keyUp);
    EXPECT_EQ(PadMap[0], s.padA);
    EXPECT_EQ(PadMap[1], s.padB);
}

// One bad entry drops its whole half: with KeyA=Q and KeyUp=Hyper even A goes back to Z. The other
// half is kept, as where Q survives a bad PadB. Entries a file leaves out count with their
// defaults, so KeyA=X alone collides with B's default X, and PadA=b with B's default inputs. Names
// of sections and entries ignore case, but a letter key must be upper case. In KeyUp== the value
// starts after the first equals sign.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredTest,
    ::testing::Values(
        Stored{"no file", "", 'Z', 38, kPadA, kPadB},
        Stored{"keys and pads", "[Joypad]\nKeyA=Q\nKeyUp=W\nPadA=y\nPadB=a lefttrigger\n", 'Q',
               'W', PadBit(PadInput::Y), kPadA | PadBit(PadInput::LeftTrigger)},
        Stored{"names of any case", "[joypad]\nkeya=Num 0\nKEYUP=Page Up\n", 96, 33, kPadA, kPadB},
        Stored{"punctuation", "[Joypad]\nKeyA=;\nKeyUp==\n", Char(';'), Char('='), kPadA, kPadB},
        Stored{"an unknown name", "[Joypad]\nKeyA=Q\nKeyUp=Hyper\n", 'Z', 38, kPadA, kPadB,
               "quillaro: settings section Joypad: KeyUp=Hyper names no key; the designed keys "
               "play\n"},
        Stored{"lower case letter", "[Joypad]\nKeyA=q\n", 'Z', 38, kPadA, kPadB,
               "quillaro: settings section Joypad: KeyA=q names no key; the designed keys play\n"},
        Stored{"a key of the program's", "[Joypad]\nKeyA=Q\nKeyUp=F5\n", 'Z', 38, kPadA, kPadB,
               "quillaro: settings section Joypad: KeyUp=F5: F5 saves the state; the designed "
               "keys play\n"},
        Stored{"one key for two buttons", "[Joypad]\nKeyA=X\n", 'Z', 38, kPadA, kPadB,
               "quillaro: settings section Joypad: X for both A and B; the designed keys play\n"},
        Stored{"a bad pad half keeps good keys", "[Joypad]\nKeyA=Q\nPadA=y\nPadB=y\n", 'Q', 38,
               kPadA, kPadB,
               "quillaro: settings section Joypad: an input for B plays another button; the "
               "original gamepad buttons play\n"},
        Stored{"an unknown pad name", "[Joypad]\nPadA=y trigger\n", 'Z', 38, kPadA, kPadB,
               "quillaro: settings section Joypad: PadA=y trigger names no gamepad input; the "
               "original gamepad buttons play\n"},
        Stored{"a pad input of the defaults taken", "[Joypad]\nPadA=b\n", 'Z', 38, kPadA, kPadB,
               "quillaro: settings section Joypad: an input for B plays another button; the "
               "original gamepad buttons play\n"},
        Stored{"blanks between pad names", "[Joypad]\nPadA= y   guide \n", 'Z', 38,
               PadBit(PadInput::Y) | PadBit(PadInput::Guide), kPadB},
        Stored{"another section", "[General]\nKeyA=Q\n", 'Z', 38, kPadA, kPadB}));

TEST_F(KeyMapTest, SavedAsOneSectionAndReadBack) {
    KeyMap[0] = 'Q';
    KeyMap[7] = Char('\'');
    PadMap[2] = PadBit(PadInput::RightTrigger);
    KeyMap_Save();
    EXPECT_EQ(ReadSettings(),
              "[Joypad]\nKeyA=Q\nKeyB=X\nKeySelect=A\nKeyStart=S\nKeyUp=Up\nKeyDown=Down\n"
              "KeyLeft=Left\nKeyRight='\nPadA=a\nPadB=b x\nPadSelect=righttrigger\n"
              "PadStart=start\nPadUp=dpup lefty-\nPadDown=dpdown lefty+\nPadLeft=dpleft leftx-\n"
              "PadRight=dpright leftx+\n");
    // Without this the load could do nothing and still pass, as the maps would already hold the
    // saved values.
    KeyMap_SetDefaults();
    KeyMap_Load();
    EXPECT_EQ(KeyMap[0], 'Q');
    EXPECT_EQ(KeyMap[7], Char('\''));
    EXPECT_EQ(PadMap[2], PadBit(PadInput::RightTrigger));
    EXPECT_EQ(PadMap[1], kPadB);
}

// Reading each name back also proves the names distinct: if two codes shared one, the lookup could
// return only one of them and the other would fail. That keeps "Num 1" apart from "1" in a
// settings file.
TEST_F(KeyMapTest, EveryKeyNameReadsBackAsItsKey) {
    int named = 0;
    for (int code = -1; code < 600; ++code) {
        const std::string name = KeyName(static_cast<int16_t>(code));
        if (name.empty()) continue;
        ++named;
        EXPECT_EQ(KeyFromName(name), code) << name;
    }
    // Guards against an empty run: if naming returned nothing, the loop above would check nothing
    // and pass.
    EXPECT_GT(named, 150); // letters, digits, keypad, F1-F24, punctuation, Latin-1
    for (int i = 0; i < kPadInputs; ++i) {
        const PadInput in = static_cast<PadInput>(i);
        EXPECT_STRNE(PadInputName(in), "");
        EXPECT_STRNE(PadInputLabel(in), "");
    }
}

// ---- Help -> Keys ------------------------------------------------------------------

struct HelpCase {
    const char* what;
    std::vector<std::pair<int, int16_t>> keys; // bit, key code
    // Label1(0) to (4): Select, Start, Button A, Button B, D-Pad.
    const char* lines[5];
};

// The D-pad line says Arrows only while the four directions hold their own arrow keys; swapping Up
// and Down is enough to have each direction spelled out. A hex escape swallows every hex digit
// after it, so the literals are split before the A and D that follow one, as in Down and D-Pad;
// joining them would change the bytes.
const HelpCase kHelpCases[] = {
    {"the designed keys", {},
     {"A = Select", "S = Start", "Z = Button A", "X = Button B", "Arrows = D-Pad"}},
    {"A and B on Q and F2", {{0, 'Q'}, {1, 113}},
     {"A = Select", "S = Start", "Q = Button A", "F2 = Button B", "Arrows = D-Pad"}},
    {"Select and Start on the keypad", {{2, 96}, {3, 108}},
     {"Num 0 = Select", "Num Enter = Start", "Z = Button A", "X = Button B", "Arrows = D-Pad"}},
    {"the pad on W S A D, Select elsewhere", {{2, 'Q'}, {3, 13}, {4, 'W'}, {5, 'S'}, {6, 'A'}, {7, 'D'}},
     {"Q = Select", "Enter = Start", "Z = Button A", "X = Button B",
      "\xE2\x86\x91W \xE2\x86\x93S \xE2\x86\x90" "A \xE2\x86\x92" "D\xC2\xA0=\xC2\xA0" "D-Pad"}},
    {"Up and Down swapped", {{4, 40}, {5, 38}},
     {"A = Select", "S = Start", "Z = Button A", "X = Button B",
      "\xE2\x86\x91" "Down \xE2\x86\x93Up \xE2\x86\x90Left \xE2\x86\x92Right\xC2\xA0=\xC2\xA0" "D-Pad"}},
    // A caption's "&&" is one ampersand.
    {"A on the ampersand", {{0, Char('&')}},
     {"A = Select", "S = Start", "&& = Button A", "X = Button B", "Arrows = D-Pad"}},
};

TEST_F(KeyMapTest, HelpKeysShowsTheKeysThatPlayAndTheDesignedTextForTheDesignedOnes) {
    backend.onModal = [](Window&) {};
    for (const HelpCase& c : kHelpCases) {
        SCOPED_TRACE(c.what);
        KeyMap_SetDefaults();
        for (const auto& [bit, code] : c.keys)
            KeyMap[bit] = code;
        // One window serves all the cases, so its captions must be worked out afresh at each
        // opening.
        Emu.Menu_Help_Keys.Click();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Teclas.Label1[i].Caption(), c.lines[i]) << "Label1(" << i << ")";
        // The emulator's column stays as designed.
        EXPECT_EQ(Teclas.Label2.Caption(), "+ = Increases FrameSkip");
        EXPECT_EQ(Teclas.Label4.Caption(), "ALT + F4 = Quit Quillaro");
    }
}

// ---- The Configure Keys window ------------------------------------------------------

class ConfigKeysTest : public KeyMapTest {
  protected:
    // Leaves the window open over a mapping loaded at start-up, with no wait begun and pads
    // counted as readable, so that pad boxes can wait without hardware. A failed ASSERT here keeps
    // the test body from running.
    void SetUp() override {
        KeyMapTest::SetUp();
        ConfigKeys.PadsReadable = true;
        Emu_Load();
        backend.onModal = [this](Window& w) { shownModally = &w; };
        Emu.Menu_Emu_ConfigKeys.Click();
        ASSERT_EQ(shownModally, &ConfigKeys);
        // Up again for the test to drive, as the user would while it is modal.
        backend.Show(ConfigKeys);
    }
    Window* shownModally = nullptr;
};

TEST_F(ConfigKeysTest, OpensFromTheMachineMenuShowingTheMapping) {
    EXPECT_EQ(Emu.Menu_Emu_ConfigKeys.Caption(), "Configure Keys...");
    EXPECT_TRUE(Emu.Menu_Emu_ConfigKeys.Enabled()); // also without a cartridge
    EXPECT_EQ(ConfigKeys.Caption(), "Configure Keys");
    const char* keys[8] = {"Z", "X", "A", "S", "Up", "Down", "Left", "Right"};
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(ConfigKeys.KeyBox[b].Caption(), keys[b]);
        EXPECT_EQ(ConfigKeys.ButtonName[b].Caption(), JoypadButtonName(b));
    }
    EXPECT_EQ(ConfigKeys.PadBox[0].Caption(), "A");
    EXPECT_EQ(ConfigKeys.PadBox[7].Caption(), "D-pad right or Stick right");
    EXPECT_EQ(ConfigKeys.Note.Caption(), kConfigKeysHint);
    // Opening it changes nothing.
    EXPECT_FALSE(std::filesystem::exists(dir + "/quillaro.ini"));
}

// The path of a change: a click starts the wait, and the next accepted key goes into the map, is
// written to the settings and ends the wait, with box and note reworded on the way. Nothing has to
// be confirmed.
TEST_F(ConfigKeysTest, AKeyPressedForAButtonPlaysItAndIsStored) {
    ConfigKeys.KeyBox[3].Click(); // Start
    EXPECT_EQ(ConfigKeys.KeyBox[3].Caption(), "Press a key...");
    EXPECT_EQ(ConfigKeys.Note.Caption(), "Press the key for Start (Esc: leave it as it is).");
    ConfigKeys_KeyDown(13, 0); // Enter
    EXPECT_EQ(KeyMap[3], 13);
    EXPECT_EQ(ConfigKeys.KeyBox[3].Caption(), "Enter");
    EXPECT_EQ(ConfigKeys.Note.Caption(), "Enter plays Start.");
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Nothing);
    EXPECT_EQ(Ini_Read("Joypad", "KeyStart"), "Enter");
    EXPECT_EQ(Played(13), 0x08);
    EXPECT_EQ(Played('S'), 0);
    // The wait is over: another key changes nothing.
    ConfigKeys_KeyDown('P', 0);
    EXPECT_EQ(KeyMap[3], 13);
    // The key-help window names the key that plays Start now.
    Emu.Menu_Help_Keys.Click();
    EXPECT_EQ(Teclas.Label1[1].Caption(), "Enter = Start");
}

TEST_F(ConfigKeysTest, ARefusedKeyChangesNothingAndTheWaitGoesOn) {
    ConfigKeys.KeyBox[0].Click();
    for (int16_t code : {kF5, kKeyTab, int16_t{'X'}, int16_t{'5'}}) {
        ConfigKeys_KeyDown(code, 0);
        EXPECT_EQ(ConfigKeys.Note.Caption(), KeyMap_Refusal(code, 0, 0));
        EXPECT_EQ(KeyMap[0], 'Z');
    }
    ConfigKeys_KeyDown('L', 2);
    EXPECT_EQ(ConfigKeys.Note.Caption(), "Ctrl+L is the program's own: it opens the ROM browser.");
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Key);
    EXPECT_FALSE(std::filesystem::exists(dir + "/quillaro.ini"));
    // No new click is needed: K being taken shows that the wait outlived five refusals.
    ConfigKeys_KeyDown('K', 0);
    EXPECT_EQ(KeyMap[0], 'K');
}

// Esc has two meanings by state: during a wait it gives up the wait, otherwise it closes the
// window. So Esc cannot be given to a button here, although KeyMap_Refusal allows it.
TEST_F(ConfigKeysTest, EscEndsAWaitAndThenClosesTheWindow) {
    ASSERT_TRUE(ConfigKeys.Visible);
    ConfigKeys.KeyBox[2].Click();
    ConfigKeys_KeyDown(kKeyEscape, 0);
    EXPECT_EQ(KeyMap[2], 'A');
    EXPECT_EQ(ConfigKeys.KeyBox[2].Caption(), "A");
    EXPECT_EQ(ConfigKeys.Note.Caption(), kConfigKeysHint);
    EXPECT_TRUE(ConfigKeys.Visible);
    // A second click on the waiting box ends the wait too.
    ConfigKeys.PadBox[2].Click();
    ConfigKeys.PadBox[2].Click();
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Nothing);
    EXPECT_EQ(ConfigKeys.PadBox[2].Caption(), "Back");
    ConfigKeys_KeyDown(kKeyEscape, 0);
    EXPECT_FALSE(ConfigKeys.Visible);
    EXPECT_FALSE(std::filesystem::exists(dir + "/quillaro.ini"));
}

// ConfigKeys_PadInputs receives the mask of the inputs held at that moment, call after call. The
// first mask after the click only sets the starting point; after that an input counts when it is
// set now and was not in the mask before.
TEST_F(ConfigKeysTest, APadButtonPressedForAButtonPlaysItAndIsStored) {
    // Held when the wait begins: no answer until it is pressed anew.
    ConfigKeys.PadBox[0].Click();
    EXPECT_EQ(ConfigKeys.PadBox[0].Caption(), "Press a button...");
    ConfigKeys_PadInputs(PadBit(PadInput::Y));
    ConfigKeys_PadInputs(PadBit(PadInput::Y));
    EXPECT_EQ(PadMap[0], kPadA);
    ConfigKeys_PadInputs(0);
    // Keys do nothing while a pad button is awaited.
    ConfigKeys_KeyDown('Q', 0);
    EXPECT_EQ(KeyMap[0], 'Z');
    // Taken by another button: refused, the wait goes on.
    ConfigKeys_PadInputs(PadBit(PadInput::DpadUp));
    EXPECT_EQ(ConfigKeys.Note.Caption(), "D-pad up plays Up already.");
    EXPECT_EQ(PadMap[0], kPadA);
    // D-pad up is still held from the earlier call and is passed over, so the answer is Y although
    // two inputs are down. Y then replaces the button's whole mask, which is why the pad's A plays
    // nothing at the end.
    ConfigKeys_PadInputs(PadBit(PadInput::DpadUp) | PadBit(PadInput::Y));
    EXPECT_EQ(PadMap[0], PadBit(PadInput::Y));
    EXPECT_EQ(ConfigKeys.PadBox[0].Caption(), "Y");
    EXPECT_EQ(ConfigKeys.Note.Caption(), "Y plays A.");
    EXPECT_EQ(Ini_Read("Joypad", "PadA"), "y");
    EXPECT_EQ(PadMap_Bits(PadBit(PadInput::Y)), 0x01);
    EXPECT_EQ(PadMap_Bits(PadBit(PadInput::A)), 0);
}

TEST_F(ConfigKeysTest, WithoutGamepadsAPadBoxSaysSo) {
    ConfigKeys.PadsReadable = false;
    ConfigKeys.PadBox[1].Click();
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Nothing);
    EXPECT_EQ(ConfigKeys.Note.Caption(), "No gamepad can be read here: the keyboard alone plays.");
}

TEST_F(ConfigKeysTest, DefaultsRestoresAndStoresTheDesignedMapping) {
    ConfigKeys.KeyBox[0].Click();
    ConfigKeys_KeyDown('Q', 0);
    ConfigKeys.PadBox[4].Click();
    // An empty report comes first: the one after a click is only the starting point, so Y has to
    // arrive in the second to count.
    ConfigKeys_PadInputs(0);
    ConfigKeys_PadInputs(PadBit(PadInput::Y));
    // Without a real change here the checks below would prove nothing.
    ASSERT_FALSE(KeyMap_IsDefault());
    ConfigKeys.KeyBox[1].Click(); // a wait on
    // Defaults has to drop the wait too, or the next key would land in the freshly restored map.
    ConfigKeys.Boton_Defaults.Click();
    EXPECT_TRUE(KeyMap_IsDefault());
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Nothing);
    EXPECT_EQ(ConfigKeys.KeyBox[0].Caption(), "Z");
    EXPECT_EQ(ConfigKeys.KeyBox[1].Caption(), "X");
    EXPECT_EQ(ConfigKeys.PadBox[4].Caption(), "D-pad up or Stick up");
    EXPECT_EQ(Ini_Read("Joypad", "KeyA"), "Z");
    EXPECT_EQ(Ini_Read("Joypad", "PadUp"), "dpup lefty-");
    // And so at the next start.
    Emu_Load();
    EXPECT_TRUE(KeyMap_IsDefault());
}

TEST_F(ConfigKeysTest, CloseEndsAWaitAndHides) {
    ConfigKeys.KeyBox[5].Click();
    ConfigKeys.Boton_Close.Click();
    EXPECT_FALSE(ConfigKeys.Visible);
    EXPECT_EQ(ConfigKeys.WaitingFor, ConfigKeysWindow::Waiting::Nothing);
    EXPECT_EQ(ConfigKeys.KeyBox[5].Caption(), "Down");
}

} // namespace
