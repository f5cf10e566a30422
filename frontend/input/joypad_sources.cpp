#include "frontend/input/joypad_sources.h"

#include "ppu/io.h"

namespace {

uint8_t pads = 0;
// The bits of Pad_Buttons that are there for the pads alone. Anything else in
// it belongs to the keyboard, also after a direct write to Pad_Buttons.
uint8_t padsOnly = 0;

uint8_t KeyboardShare() {
    return static_cast<uint8_t>(Pad_Buttons & ~padsOnly);
}

void Combine(uint8_t keyboard) {
    padsOnly = static_cast<uint8_t>(pads & ~keyboard);
    Pad_Buttons = static_cast<uint8_t>(keyboard | pads);
}

} // namespace

void JoypadSources_BeginKeyboard() {
    Pad_Buttons = KeyboardShare();
    padsOnly = 0;
}

void JoypadSources_EndKeyboard() {
    Combine(Pad_Buttons);
}

void JoypadSources_SetPads(uint8_t bits) {
    const uint8_t keyboard = KeyboardShare();
    pads = bits;
    Combine(keyboard);
}

uint8_t JoypadSources_Pads() {
    return pads;
}
