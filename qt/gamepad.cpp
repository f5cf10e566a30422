#include "qt/gamepad.h"

#include <SDL.h>

#include <iterator>

#include "frontend/input/joypad_sources.h"
#include "frontend/input/keymap.h"

namespace {

// Half the stick's or trigger's travel.
constexpr int kDeadZone = 16384;

// SDL's buttons in the order of PadInput's buttons.
constexpr SDL_GameControllerButton kButtons[] = {
    SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,           SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,        SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,       SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,  SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,   SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,  SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,     SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,     SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};
static_assert(std::size(kButtons) == static_cast<size_t>(PadInput::LeftXMinus));

// Each axis's two halves (the triggers have one), after the buttons.
struct AxisHalf {
    SDL_GameControllerAxis axis;
    int sign;
};
constexpr AxisHalf kAxisHalves[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, -1},        {SDL_CONTROLLER_AXIS_LEFTX, 1},
    {SDL_CONTROLLER_AXIS_LEFTY, -1},        {SDL_CONTROLLER_AXIS_LEFTY, 1},
    {SDL_CONTROLLER_AXIS_RIGHTX, -1},       {SDL_CONTROLLER_AXIS_RIGHTX, 1},
    {SDL_CONTROLLER_AXIS_RIGHTY, -1},       {SDL_CONTROLLER_AXIS_RIGHTY, 1},
    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1},   {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1},
};
static_assert(std::size(kButtons) + std::size(kAxisHalves) == kPadInputs);

} // namespace

Gamepads::~Gamepads() {
    if (!started_) return;
    for (SDL_GameController*& pad : pads_) {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    // What the pads held goes with them.
    if (bits_) JoypadSources_SetPads(0);
    bits_ = 0;
    inputs_ = 0;
    started_ = false;
}

bool Gamepads::Start() {
    if (started_) return true;
    // SDL must leave Ctrl+C and the terminal's signals to the program, read
    // pads whichever window has the focus (it has no window of its own), and
    // name buttons by their place, not their label.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return false;
    started_ = true;
    // Pads already plugged in are announced as added at the first poll.
    return true;
}

int Gamepads::Open() const {
    int n = 0;
    for (const SDL_GameController* pad : pads_)
        n += pad != nullptr;
    return n;
}

void Gamepads::Add(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : pads_)
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    for (SDL_GameController*& pad : pads_) {
        if (!pad) {
            pad = SDL_GameControllerOpen(deviceIndex);
            return;
        }
    }
}

void Gamepads::Remove(int32_t instanceId) {
    for (SDL_GameController*& pad : pads_) {
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instanceId) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    }
}

uint32_t Gamepads::InputsOf(SDL_GameController* pad) {
    uint32_t held = 0;
    int n = 0;
    for (SDL_GameControllerButton b : kButtons) {
        if (SDL_GameControllerGetButton(pad, b)) held |= uint32_t{1} << n;
        ++n;
    }
    for (const AxisHalf& h : kAxisHalves) {
        if (SDL_GameControllerGetAxis(pad, h.axis) * h.sign >= kDeadZone) held |= uint32_t{1} << n;
        ++n;
    }
    return held;
}

uint8_t Gamepads::BitsOf(SDL_GameController* pad) {
    return PadMap_Bits(InputsOf(pad));
}

void Gamepads::Poll() {
    if (!started_) return;
    // Updates every pad's state and queues the devices added and removed;
    // the button and axis events themselves are not needed, the state is.
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_CONTROLLERDEVICEADDED) Add(ev.cdevice.which);
        if (ev.type == SDL_CONTROLLERDEVICEREMOVED) Remove(ev.cdevice.which);
    }
    uint32_t inputs = 0;
    for (SDL_GameController*& pad : pads_) {
        if (!pad) continue;
        if (!SDL_GameControllerGetAttached(pad)) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
            continue;
        }
        inputs |= InputsOf(pad);
    }
    inputs_ = inputs;
    const uint8_t bits = PadMap_Bits(inputs);
    if (bits != bits_) {
        bits_ = bits;
        JoypadSources_SetPads(bits);
    }
}
