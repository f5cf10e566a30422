// The Configure Keys window: for each of the joypad's eight buttons a key
// and the gamepad inputs that play it (frontend/input/keymap.h). A click on a
// button's key (or pad) box waits for the next key (or gamepad input); what
// may play the button takes its place at once and is stored in the settings
// file, and what may not is refused with a word of explanation in the note
// line. Esc ends a wait without a change, and otherwise closes the window.
// "Defaults" restores the designed keys and the original gamepad mapping.
#pragma once

#include <cstdint>

#include "frontend/input/keymap.h"
#include "platform/controls.h"

struct ConfigKeysWindow : Window {
    ConfigKeysWindow();

    Label KeyHeading{"Key"};
    Label PadHeading{"Gamepad"};
    // By bit of Pad_Buttons, captioned with the buttons' names.
    Label ButtonName[kJoypadButtons];
    Button KeyBox[kJoypadButtons];
    Button PadBox[kJoypadButtons];
    Label Note;
    Button Boton_Defaults{"Defaults"};
    Button Boton_Close{"Close"};

    // What a wait is for; the row is a button's bit.
    enum class Waiting { Nothing, Key, Pad };
    Waiting WaitingFor = Waiting::Nothing;
    int WaitingRow = -1;
    // The gamepad inputs held at the last look, so that only a new press counts.
    uint32_t PadsHeld = 0;
    // Whether gamepads can be read at all (the view knows); a wait for one
    // says so when they cannot.
    bool PadsReadable = true;
};

extern ConfigKeysWindow ConfigKeys;

inline constexpr const char* kConfigKeysHint =
    "Click a box, then press the key or the gamepad button.";

// "&Machine" -> "Configure Keys...": the window, modally.
void Menu_Emu_ConfigKeys_Click();

// Events (the constructor wires the buttons).
void ConfigKeys_Load();
void ConfigKeys_KeyBox_Click(int bit);
void ConfigKeys_PadBox_Click(int bit);
// Every key pressed while the window has the keyboard; the view passes the
// same code and modifier state as the main window's KeyDown gets.
void ConfigKeys_KeyDown(int16_t keyCode, int16_t shift);
// The gamepad inputs held now (every pad together), as often as the view
// looks while a wait for one is on; an input that was not held at the last
// look is the one pressed.
void ConfigKeys_PadInputs(uint32_t held);
void ConfigKeys_Boton_Defaults_Click();
void ConfigKeys_Boton_Close_Click();
// The window closed by its frame: a wait ends with it.
void ConfigKeys_Unload();
