// Gamepads as joypad 1, through SDL2's game-controller layer (only its
// game-controller and joystick subsystems: no SDL video or audio). Polled from
// the Qt backend's event pump, where key events are handled too; the bits
// join the keyboard's (frontend/input/joypad_sources.h).
//
// Which buttons, stick halves and triggers (each held beyond half its
// travel) play which joypad button is PadMap (frontend/input/keymap.h). By default:
// D-pad and left stick give the D-pad; the south button (A on an Xbox-style
// pad) is A, the west or east button B, Back Select, Start Start. Pads
// plugged in or out are picked up at the next poll; a pad unplugged with a
// button held releases it.
#pragma once

#include <cstdint>

struct _SDL_GameController;

class Gamepads {
  public:
    Gamepads() = default;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    ~Gamepads();

    // Starts SDL's game-controller layer. False, quietly, when it cannot (no
    // input devices to read, say): the program then works without pads.
    bool Start();
    bool Started() const { return started_; }
    // Takes SDL's pending events (pads added and removed) and the state of
    // every open pad, and hands their bits to the joypad.
    void Poll();
    // The bits the open pads hold, as the last poll found them.
    uint8_t Bits() const { return bits_; }
    int Open() const;

    // The inputs of frontend/input/keymap.h that the open pads hold, together, as
    // the last poll found them.
    uint32_t Inputs() const { return inputs_; }

    // One pad's inputs, and the joypad bits they play; for tests of the mapping.
    static uint32_t InputsOf(_SDL_GameController* pad);
    static uint8_t BitsOf(_SDL_GameController* pad);

  private:
    static constexpr int kMaxPads = 8;
    void Add(int deviceIndex);
    void Remove(int32_t instanceId);

    bool started_ = false;
    uint8_t bits_ = 0;
    uint32_t inputs_ = 0;
    _SDL_GameController* pads_[kMaxPads] = {};
};
