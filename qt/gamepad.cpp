#include "qt/gamepad.h"

#include <SDL.h>

#include "frontend/joypad_sources.h"

namespace {

// Half the stick's travel either way.
constexpr int kDeadZone = 16384;

enum : uint8_t {
    kA = 1 << 0,
    kB = 1 << 1,
    kSelect = 1 << 2,
    kStart = 1 << 3,
    kUp = 1 << 4,
    kDown = 1 << 5,
    kLeft = 1 << 6,
    kRight = 1 << 7,
};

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

uint8_t Gamepads::BitsOf(SDL_GameController* pad) {
    auto held = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b); };
    const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    uint8_t bits = 0;
    if (held(SDL_CONTROLLER_BUTTON_A)) bits |= kA;
    if (held(SDL_CONTROLLER_BUTTON_X) || held(SDL_CONTROLLER_BUTTON_B)) bits |= kB;
    if (held(SDL_CONTROLLER_BUTTON_BACK)) bits |= kSelect;
    if (held(SDL_CONTROLLER_BUTTON_START)) bits |= kStart;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_UP) || y <= -kDeadZone) bits |= kUp;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y >= kDeadZone) bits |= kDown;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x <= -kDeadZone) bits |= kLeft;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x >= kDeadZone) bits |= kRight;
    return bits;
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
    uint8_t bits = 0;
    for (SDL_GameController*& pad : pads_) {
        if (!pad) continue;
        if (!SDL_GameControllerGetAttached(pad)) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
            continue;
        }
        bits |= BitsOf(pad);
    }
    if (bits != bits_) {
        bits_ = bits;
        JoypadSources_SetPads(bits);
    }
}
