// Which key and which gamepad inputs play each of joypad 1's eight buttons.
// The defaults are the designed keys (the text "ZXAS&(%'" read as key codes)
// and the gamepad mapping the program has always had; the user may change
// both in the Configure Keys window, and the choice is kept in the settings
// file's section "Joypad". With that section absent nothing differs from the
// designed keyboard.
//
// Key codes: the designed ones for the letters (65-90), the digits (48-57),
// the arrows (37-40), and the system's usual codes for the other named keys
// (Tab 9, Enter 13, Space 32, F1 112 ... F24 135, the keypad's digits 96-105
// and operators 106-111). A character key without a code of its own (a
// punctuation or accented key) is 256 plus the character's Latin-1 code, so
// that none can be taken for an arrow: the apostrophe's character code is 39,
// the Right arrow's key code too.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/input/joypad_buttons.h"

// Bit n of Pad_Buttons: "A", "B", "Select", "Start", "Up", "Down", "Left", "Right";
// "" for any other n.
const char* JoypadButtonName(int bit);

// ---- Keys --------------------------------------------------------------------

// The key code that plays each button, by bit.
extern int16_t KeyMap[kJoypadButtons];
inline constexpr int16_t kKeyTab = 9;
inline constexpr int16_t kKeyBackspace = 8;
inline constexpr int16_t kKeyEscape = 27;
// Shift, Ctrl and Alt pressed alone, as the system numbers them. They name
// no key and play no button: held, they keep every other key from playing
// one (the main window's KeyDown ignores a key pressed with a modifier), so
// a button on Ctrl could not be held while the pad moves.
inline constexpr int16_t kKeyShift = 16;
inline constexpr int16_t kKeyCtrl = 17;
inline constexpr int16_t kKeyAlt = 18;

// The key's name as the window and the settings file show it ("Z", "Left",
// "F5", "Num 1", "'"), or "" for a code that names no key.
std::string KeyName(int16_t code);
// The code of a name KeyName gives; 0 for any other text.
int16_t KeyFromName(const std::string& name);

// Why the key may not play `bit`: the program uses it, it needs a modifier,
// it is no key, or it plays another button already. Empty when it may.
// `shift` is the modifier state of a key event (1 Shift, 2 Ctrl, 4 Alt).
std::string KeyMap_Refusal(int16_t code, int16_t shift, int bit);

// ---- Gamepad inputs ----------------------------------------------------------

// A gamepad's buttons, in the order and with the names of SDL's game
// controller, then the halves of its sticks and its two triggers, each read
// as held beyond half its travel.
enum class PadInput : uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Misc1, Paddle1, Paddle2, Paddle3, Paddle4, Touchpad,
    LeftXMinus, LeftXPlus, LeftYMinus, LeftYPlus, RightXMinus, RightXPlus, RightYMinus,
    RightYPlus, LeftTrigger, RightTrigger,
    Count
};
inline constexpr int kPadInputs = static_cast<int>(PadInput::Count);
static_assert(kPadInputs <= 32, "a set of inputs is a 32-bit mask");

constexpr uint32_t PadBit(PadInput in) {
    return uint32_t{1} << static_cast<int>(in);
}
// The name in the settings file ("a", "dpup", "lefty-"): SDL's own.
const char* PadInputName(PadInput in);
// What the window shows ("A", "D-pad up", "Stick up").
const char* PadInputLabel(PadInput in);
// A set of inputs as the window shows it: "X or B"; "none" when empty.
std::string PadInputsLabel(uint32_t inputs);

// The inputs that play each button, by bit, as masks of PadBit.
extern uint32_t PadMap[kJoypadButtons];
// Why the input may not play `bit` (it plays another one already); empty
// when it may.
std::string PadMap_Refusal(PadInput in, int bit);
// The joypad bits a set of held inputs plays.
uint8_t PadMap_Bits(uint32_t held);

// ---- Defaults and the settings file --------------------------------------------

void KeyMap_SetDefaults();
bool KeyMap_IsDefault();
// Start-up: the mapping from section "Joypad", keys "KeyA" ... "KeyRight" and
// "PadA" ... "PadRight". Keys that are missing keep their defaults. When the
// keys, or the pad inputs, read do not make a valid mapping (an unknown
// name, a key the program uses, one key or input for two buttons), that half
// is the defaults as a whole, and one line on standard error says why.
void KeyMap_Load();
// The whole mapping into the section, in one write.
void KeyMap_Save();
