// The keyboard as joypad 1 and the frame-skip keys.
#include <cstdint>
#include <string>

#include "frontend/keymap.h"
#include "frontend/mainwindow.h"
#include "frontend/pacer.h"
#include "frontend/state.h"
#include "ppu/io.h"
#include "settings/ini.h"

namespace {

// The key map of the design, or the user's own (frontend/keymap.h).
int ButtonBit(int16_t keyCode) {
    for (int bit = 0; bit < 8; ++bit)
        if (KeyMap[bit] == keyCode) return bit;
    return -1;
}

} // namespace

void Emu_KeyDown(int16_t keyCode, int16_t shift) {
    if (shift != 0) return;
    // Tab plays no button (the key map cannot hold it).
    if (keyCode == kKeyTab) FastForward_Hold(true);
    const int bit = ButtonBit(keyCode);
    if (bit >= 0) Pad_Buttons = static_cast<uint8_t>(Pad_Buttons | (1u << bit));
}

void Emu_KeyUp(int16_t keyCode, int16_t shift) {
    // Released with a modifier held too: fast-forward must never stick.
    if (keyCode == kKeyTab) FastForward_Hold(false);
    if (shift != 0) return;
    const int bit = ButtonBit(keyCode);
    if (bit >= 0) Pad_Buttons = static_cast<uint8_t>(Pad_Buttons & (255u - (1u << bit)));
}

void Emu_KeyPress(int16_t keyAscii) {
    if (keyAscii == '+' && FrameSkip < 25) {
        ++FrameSkip;
    } else if (keyAscii == '-' && FrameSkip > 0) {
        --FrameSkip;
    } else {
        return;
    }
    const std::string text = std::to_string(FrameSkip);
    Ini_Write("General", "Frameskip", text);
    Emu.lblfrmskp.SetCaption(text);
}

// A key released while another window has the focus never reaches KeyUp, so
// its button would stay held for ever.
void Emu_LostFocus() {
    Pad_Buttons = 0;
    FastForward_Hold(false);
}
