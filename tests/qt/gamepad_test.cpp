// Gamepads through SDL's virtual joystick: no device, no display needed.
#include <SDL.h>

#include <QPushButton>
#include <QWidget>
#include <vector>

#include "frontend/input/joypad_sources.h"
#include "frontend/input/keyconfig.h"
#include "frontend/input/keymap.h"
#include "main_fixture.h"
#include "qt/gamepad.h"
#include "qt/keyconfig_view.h"
#include "settings/ini.h"

namespace {

// A virtual pad with every button and axis of SDL's game controller.
class VirtualPad {
  public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Quillaro test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return;
        id_ = SDL_JoystickGetDeviceInstanceID(index);
        stick_ = SDL_JoystickOpen(index);
    }
    ~VirtualPad() { Unplug(); }
    bool Ok() const { return stick_ != nullptr; }
    // Its index among SDL's devices now, as an "added" event names it.
    int DeviceIndex() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) return i;
        return -1;
    }
    void Button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(stick_, b, down ? 1 : 0);
    }
    void Axis(SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(stick_, a, static_cast<Sint16>(value));
    }
    void Unplug() {
        if (!stick_) return;
        SDL_JoystickClose(stick_);
        stick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }

  private:
    SDL_JoystickID id_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

class GamepadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Pad_Buttons = 0;
        JoypadSources_SetPads(0);
        if (!pads.Start()) GTEST_SKIP() << "SDL's game-controller layer cannot start here";
    }
    void TearDown() override {
        KeyMap_SetDefaults();
        JoypadSources_SetPads(0);
    }

    Gamepads pads;
};

struct Mapping {
    const char* what;
    std::vector<SDL_GameControllerButton> buttons;
    SDL_GameControllerAxis axis;
    int value;
    uint8_t bits;
};
void PrintTo(const Mapping& m, std::ostream* os) {
    *os << m.what;
}

class GamepadMapping : public GamepadTest, public ::testing::WithParamInterface<Mapping> {};

TEST_P(GamepadMapping, ButtonsAndStickGiveTheJoypadBits) {
    const Mapping& m = GetParam();
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    pads.Poll();
    ASSERT_EQ(pads.Open(), 1);
    for (SDL_GameControllerButton b : m.buttons)
        pad.Button(b, true);
    if (m.axis != SDL_CONTROLLER_AXIS_INVALID) pad.Axis(m.axis, m.value);
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, m.bits);
    EXPECT_EQ(pads.Bits(), m.bits);
}

constexpr auto kNoAxis = SDL_CONTROLLER_AXIS_INVALID;
INSTANTIATE_TEST_SUITE_P(
    Table, GamepadMapping,
    ::testing::Values(
        Mapping{"south is A", {SDL_CONTROLLER_BUTTON_A}, kNoAxis, 0, 0x01},
        Mapping{"east is B", {SDL_CONTROLLER_BUTTON_B}, kNoAxis, 0, 0x02},
        Mapping{"west is B", {SDL_CONTROLLER_BUTTON_X}, kNoAxis, 0, 0x02},
        Mapping{"back is Select", {SDL_CONTROLLER_BUTTON_BACK}, kNoAxis, 0, 0x04},
        Mapping{"start", {SDL_CONTROLLER_BUTTON_START}, kNoAxis, 0, 0x08},
        Mapping{"d-pad up", {SDL_CONTROLLER_BUTTON_DPAD_UP}, kNoAxis, 0, 0x10},
        Mapping{"d-pad down", {SDL_CONTROLLER_BUTTON_DPAD_DOWN}, kNoAxis, 0, 0x20},
        Mapping{"d-pad left", {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, kNoAxis, 0, 0x40},
        Mapping{"d-pad right", {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, kNoAxis, 0, 0x80},
        Mapping{"north, guide, shoulders: nothing",
                {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_GUIDE,
                 SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
                kNoAxis,
                0,
                0x00},
        Mapping{"A, B and Start together",
                {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_START},
                kNoAxis,
                0,
                0x0B},
        Mapping{"stick half up", {}, SDL_CONTROLLER_AXIS_LEFTY, -16384, 0x10},
        Mapping{"stick just short of half up", {}, SDL_CONTROLLER_AXIS_LEFTY, -16383, 0x00},
        Mapping{"stick half down", {}, SDL_CONTROLLER_AXIS_LEFTY, 16384, 0x20},
        Mapping{"stick just short of half down", {}, SDL_CONTROLLER_AXIS_LEFTY, 16383, 0x00},
        Mapping{"stick full left", {}, SDL_CONTROLLER_AXIS_LEFTX, -32768, 0x40},
        Mapping{"stick full right", {}, SDL_CONTROLLER_AXIS_LEFTX, 32767, 0x80},
        Mapping{"right stick: nothing", {}, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0x00},
        Mapping{"trigger: nothing", {}, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 0x00}));

TEST_F(GamepadTest, PadsPluggedInAndOutWhileRunning) {
    pads.Poll();
    EXPECT_EQ(pads.Open(), 0);
    VirtualPad first;
    ASSERT_TRUE(first.Ok()) << SDL_GetError();
    pads.Poll();
    EXPECT_EQ(pads.Open(), 1);
    {
        VirtualPad second;
        ASSERT_TRUE(second.Ok());
        pads.Poll();
        EXPECT_EQ(pads.Open(), 2);
        // Both pads' buttons count.
        first.Button(SDL_CONTROLLER_BUTTON_A, true);
        second.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
        pads.Poll();
        EXPECT_EQ(Pad_Buttons, 0x41);
        // Unplugged with Left held: Left is released, A stays.
    }
    pads.Poll();
    EXPECT_EQ(pads.Open(), 1);
    EXPECT_EQ(Pad_Buttons, 0x01);
    first.Unplug();
    pads.Poll();
    EXPECT_EQ(pads.Open(), 0);
    EXPECT_EQ(Pad_Buttons, 0x00);
}

// The pads stopped (the program ends its gamepad layer) while a button is
// held: the button is released, not left held on joypad 1.
TEST_F(GamepadTest, StoppedWithAButtonHeldReleasesIt) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    {
        Gamepads stopping;
        ASSERT_TRUE(stopping.Start());
        stopping.Poll();
        pad.Button(SDL_CONTROLLER_BUTTON_START, true);
        stopping.Poll();
        ASSERT_EQ(Pad_Buttons, 0x08);
    }
    EXPECT_EQ(Pad_Buttons, 0x00);
}

// SDL announces a pad again (as it may when its mapping changes): the pad is
// opened once, so its buttons are not counted twice and it closes once.
TEST_F(GamepadTest, ASecondAddedEventOpensThePadOnce) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    pads.Poll();
    ASSERT_EQ(pads.Open(), 1);
    SDL_Event again{};
    again.type = SDL_CONTROLLERDEVICEADDED;
    again.cdevice.which = pad.DeviceIndex();
    ASSERT_GE(again.cdevice.which, 0);
    ASSERT_EQ(SDL_PushEvent(&again), 1) << SDL_GetError();
    pads.Poll();
    EXPECT_EQ(pads.Open(), 1);
    pad.Unplug();
    pads.Poll();
    EXPECT_EQ(pads.Open(), 0);
}

// A pad unplugged whose "removed" event never reaches the poll (taken off
// the queue by someone else first) is still closed, and what it held goes.
TEST_F(GamepadTest, RemovalIsSeenWithoutItsEvent) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    pads.Poll();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pads.Poll();
    ASSERT_EQ(Pad_Buttons, 0x01);
    pad.Unplug();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pads.Poll();
    EXPECT_EQ(pads.Open(), 0);
    EXPECT_EQ(Pad_Buttons, 0x00);
}

bool IsTrigger(SDL_GameControllerAxis a) {
    return a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// Every input the mapping can name is read from its own button or axis half.
TEST_F(GamepadTest, EachInputIsReadAndPlaysWhatTheMapSays) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    pads.Poll();
    struct Input {
        PadInput in;
        SDL_GameControllerButton button;
        SDL_GameControllerAxis axis;
        int value;
    };
    constexpr auto kNoButton = SDL_CONTROLLER_BUTTON_INVALID;
    const Input inputs[] = {
        {PadInput::Y, SDL_CONTROLLER_BUTTON_Y, kNoAxis, 0},
        {PadInput::Guide, SDL_CONTROLLER_BUTTON_GUIDE, kNoAxis, 0},
        {PadInput::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kNoAxis, 0},
        {PadInput::Paddle2, SDL_CONTROLLER_BUTTON_PADDLE2, kNoAxis, 0},
        // A virtual pad's trigger reads its raw -32768 .. 32767 as 0 .. 32767.
        {PadInput::LeftTrigger, kNoButton, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 2},
        {PadInput::RightTrigger, kNoButton, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767},
        {PadInput::RightXMinus, kNoButton, SDL_CONTROLLER_AXIS_RIGHTX, -20000},
        {PadInput::RightYPlus, kNoButton, SDL_CONTROLLER_AXIS_RIGHTY, 30000},
        {PadInput::LeftXPlus, kNoButton, SDL_CONTROLLER_AXIS_LEFTX, 16384},
    };
    for (const Input& i : inputs) {
        SCOPED_TRACE(PadInputName(i.in));
        if (i.button != kNoButton) pad.Button(i.button, true);
        if (i.axis != kNoAxis) pad.Axis(i.axis, i.value);
        pads.Poll();
        EXPECT_EQ(pads.Inputs(), PadBit(i.in));
        // Played by Select once the map says so, and by nothing before.
        const uint8_t before = PadMap_Bits(PadBit(i.in));
        const uint32_t select = PadMap[2];
        PadMap[2] = PadBit(i.in);
        pads.Poll();
        EXPECT_EQ(Pad_Buttons, before | 0x04);
        PadMap[2] = select;
        if (i.button != kNoButton) pad.Button(i.button, false);
        if (i.axis != kNoAxis) pad.Axis(i.axis, IsTrigger(i.axis) ? -32768 : 0);
        pads.Poll();
        EXPECT_EQ(pads.Inputs(), 0u);
        EXPECT_EQ(Pad_Buttons, 0);
    }
    // A trigger just short of half its travel (16383) is not held.
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    pads.Poll();
    EXPECT_EQ(pads.Inputs(), 0u);
}

TEST_F(GamepadTest, ARemappedDirectionLeavesTheStick) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok());
    pads.Poll();
    PadMap[4] = PadBit(PadInput::Y); // Up on Y alone
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, 0);
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, 0x10);
    KeyMap_SetDefaults();
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, 0x10); // the stick again
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, 0);
}

// A key handler as the main window runs it: on the keyboard's bits only.
void Keyboard(void (*handler)(int16_t, int16_t), int16_t code) {
    JoypadSources_BeginKeyboard();
    handler(code, 0);
    JoypadSources_EndKeyboard();
}

TEST_F(GamepadTest, KeyboardAndPadEachKeepTheirOwnButtons) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok());
    pads.Poll();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pads.Poll();
    // Z (A) pressed and released on the keyboard: A stays held on the pad.
    Keyboard(Emu_KeyDown, 'Z');
    EXPECT_EQ(Pad_Buttons, 0x01);
    Keyboard(Emu_KeyUp, 'Z');
    EXPECT_EQ(Pad_Buttons, 0x01);
    // Right held on the keyboard, pressed and released on the pad: still held.
    Keyboard(Emu_KeyDown, 39);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, 0x81);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, 0x80);
    // Focus lost: the keyboard's bits go, the pad's stay.
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    pads.Poll();
    JoypadSources_BeginKeyboard();
    Emu_LostFocus();
    JoypadSources_EndKeyboard();
    EXPECT_EQ(Pad_Buttons, 0x08);
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    pads.Poll();
    EXPECT_EQ(Pad_Buttons, 0x00);
}

// Without a pad holding anything, the keyboard's handlers work on
// Pad_Buttons exactly as they do alone, also after others wrote it.
TEST(JoypadSources, WithoutPadsTheKeyboardAloneDecides) {
    JoypadSources_SetPads(0);
    Pad_Buttons = 0x5A; // as a test or the runner sets it
    JoypadSources_BeginKeyboard();
    EXPECT_EQ(Pad_Buttons, 0x5A);
    Emu_KeyUp('X', 0);
    JoypadSources_EndKeyboard();
    EXPECT_EQ(Pad_Buttons, 0x58);
    Pad_Buttons = 0;
}

// The real window: pads are read in the backend's event pump, and keys on
// the window combine with them.
class GamepadWindowTest : public MainWindowTest {};

TEST_F(GamepadWindowTest, PadsAreReadInTheEventPump) {
    if (!backend->EnableGamepads()) GTEST_SKIP() << "SDL's game-controller layer cannot start here";
    backend->SetPadPollInterval(0); // every pump reads them
    JoypadSources_SetPads(0);
    Pad_Buttons = 0;
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok());
    PumpEvents();
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    PumpEvents();
    EXPECT_EQ(Pad_Buttons, 0x08);
    Press(Qt::Key_S); // Start on the keyboard too
    Release(Qt::Key_S);
    EXPECT_EQ(Pad_Buttons, 0x08);
    Press(Qt::Key_Z);
    EXPECT_EQ(Pad_Buttons, 0x09);
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    PumpEvents();
    EXPECT_EQ(Pad_Buttons, 0x01);
    Release(Qt::Key_Z);
    EXPECT_EQ(Pad_Buttons, 0x00);
}

// A band's pump that finds nothing ready in the event loop still reads the
// pads: SDL reads their devices itself, so the loop cannot tell of them.
TEST_F(GamepadWindowTest, ABandPumpWithNothingPendingStillReadsThePads) {
    if (!backend->EnableGamepads()) GTEST_SKIP() << "SDL's game-controller layer cannot start here";
    JoypadSources_SetPads(0);
    Pad_Buttons = 0;
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok());
    backend->SetPadPollInterval(0);
    PumpBandEvents(); // the first one finds out whether the loop can be asked
    backend->SetBandPumpInterval(int64_t{3600} * 1'000'000'000);
    PumpEvents();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    PumpBandEvents();
    EXPECT_EQ(Pad_Buttons, 0x01);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    PumpBandEvents();
    EXPECT_EQ(Pad_Buttons, 0x00);
}

TEST_F(GamepadWindowTest, PadsAreReadAtMostOnceAnInterval) {
    if (!backend->EnableGamepads()) GTEST_SKIP() << "SDL's game-controller layer cannot start here";
    JoypadSources_SetPads(0);
    Pad_Buttons = 0;
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok());
    backend->SetPadPollInterval(0);
    PumpEvents();
    backend->SetPadPollInterval(int64_t{3600} * 1'000'000'000);
    PumpEvents(); // read now: the interval counts from here
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    PumpEvents();
    EXPECT_EQ(Pad_Buttons, 0x00);
    backend->SetPadPollInterval(0);
    PumpEvents();
    EXPECT_EQ(Pad_Buttons, 0x01);
    pad.Unplug();
    PumpEvents();
    EXPECT_EQ(Pad_Buttons, 0x00);
}

} // namespace

namespace {

// The Configure Keys window reads the pads itself while it waits for a pad
// button: the frame loop, which reads them otherwise, is held while it is up.
TEST_F(GamepadWindowTest, ConfigureKeysTakesThePadButtonPressed) {
    if (!backend->EnableGamepads()) GTEST_SKIP() << "SDL's game-controller layer cannot start here";
    KeyMap_SetDefaults();
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok());
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true); // held before the click: no answer
    backend->Show(ConfigKeys);
    QWidget* w = backend->WidgetOf(ConfigKeys);
    ASSERT_NE(w, nullptr);
    auto* box = w->findChild<QPushButton*>("PadBox_3");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->text(), "Press a button...");
    QTest::qWait(5 * kConfigKeysPadPollMs);
    EXPECT_EQ(PadMap[3], PadBit(PadInput::Start));
    pad.Button(SDL_CONTROLLER_BUTTON_Y, false);
    QTest::qWait(5 * kConfigKeysPadPollMs);
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    QTest::qWait(5 * kConfigKeysPadPollMs);
    EXPECT_EQ(PadMap[3], PadBit(PadInput::RightShoulder));
    EXPECT_EQ(box->text(), "RB");
    EXPECT_EQ(Ini_Read("Joypad", "PadStart"), "rightshoulder");
    backend->Hide(ConfigKeys);
    KeyMap_SetDefaults();
}

} // namespace
