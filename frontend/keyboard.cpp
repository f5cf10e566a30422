// The keyboard as joypad 1 and the frame-skip keys.
#include <cstdint>
#include <string>

#include "frontend/mainwindow.h"
#include "frontend/state.h"
#include "ppu/io.h"
#include "settings/ini.h"

namespace {

// Read as key codes: Z 90, X 88, A 65, S 83, Up 38, Down 40, Left 37,
// Right 39. A key's position is its bit of Pad_Buttons, in the order in which
// the joypad port hands the buttons to the program: A, B, Select, Start, Up,
// Down, Left, Right.
constexpr char kKeyMap[] = "ZXAS&(%'";

int ButtonBit(int16_t keyCode) {
    for (int bit = 0; bit < 8; ++bit)
        if (kKeyMap[bit] == keyCode) return bit;
    return -1;
}

} // namespace

void Emu_KeyDown(int16_t keyCode, int16_t shift) {
    if (shift != 0) return;
    const int bit = ButtonBit(keyCode);
    if (bit >= 0) Pad_Buttons = static_cast<uint8_t>(Pad_Buttons | (1u << bit));
}

void Emu_KeyUp(int16_t keyCode, int16_t shift) {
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
}
