/*
 * Turns clicks, key presses and gamepad looks into changes of KeyMap and PadMap by way of one wait
 * at a time. A box click begins the wait, and the next key or input goes through KeyMap_Refusal or
 * PadMap_Refusal before it is stored, saved and shown. The wait lives in ConfigKeys (WaitingFor,
 * WaitingRow, PadsHeld) and in padsKnown. Ending a wait redraws the captions from the maps, so a
 * map has to be changed before EndWait runs.
 */
#include "frontend/input/keyconfig.h"

#include <string>

#include "platform/system.h"

ConfigKeysWindow ConfigKeys;

ConfigKeysWindow::ConfigKeysWindow() : Window("Configure Keys") {
    // Every showing starts afresh: no wait, the mapping as it is now.
    Load = ConfigKeys_Load;
    Activate = ConfigKeys_Load;
    for (int b = 0; b < kJoypadButtons; ++b) {
        ButtonName[b].SetCaption(JoypadButtonName(b));
        // The bit is captured by value, since the handler runs long after the loop variable is
        // gone.
        KeyBox[b].Click = [b] { ConfigKeys_KeyBox_Click(b); };
        PadBox[b].Click = [b] { ConfigKeys_PadBox_Click(b); };
    }
    Boton_Defaults.Click = ConfigKeys_Boton_Defaults_Click;
    Boton_Close.Click = ConfigKeys_Boton_Close_Click;
}

namespace {

bool padsKnown = false; // the inputs held when the wait began have been seen

void ShowMapping() {
    for (int b = 0; b < kJoypadButtons; ++b) {
        ConfigKeys.KeyBox[b].SetCaption(KeyName(KeyMap[b]));
        ConfigKeys.PadBox[b].SetCaption(PadInputsLabel(PadMap[b]));
    }
}

// Harmless when no wait is on. The redraw also takes the "Press..." prompt off its box, but Note
// stays as it was, so callers set it themselves.
void EndWait() {
    ConfigKeys.WaitingFor = ConfigKeysWindow::Waiting::Nothing;
    ConfigKeys.WaitingRow = -1;
    ShowMapping();
}

// Ends any other wait first, so that only one box shows a prompt. `bit` indexes the box arrays
// unchecked: the click handlers test its range.
void BeginWait(ConfigKeysWindow::Waiting what, int bit) {
    EndWait();
    ConfigKeys.WaitingFor = what;
    ConfigKeys.WaitingRow = bit;
    // PadsHeld may date from an earlier wait, so the first look of this one only records what is
    // held.
    padsKnown = false;
    const bool key = what == ConfigKeysWindow::Waiting::Key;
    (key ? ConfigKeys.KeyBox : ConfigKeys.PadBox)[bit].SetCaption(key ? "Press a key..."
                                                                      : "Press a button...");
    ConfigKeys.Note.SetCaption(std::string(key ? "Press the key" : "Press the gamepad button") +
                               " for " + JoypadButtonName(bit) + " (Esc: leave it as it is).");
}

bool Waiting(ConfigKeysWindow::Waiting what, int bit) {
    return ConfigKeys.WaitingFor == what && ConfigKeys.WaitingRow == bit;
}

} // namespace

void Menu_Emu_ConfigKeys_Click() {
    CurrentBackend().ShowModal(ConfigKeys);
}

void ConfigKeys_Load() {
    EndWait();
    ConfigKeys.Note.SetCaption(kConfigKeysHint);
}

void ConfigKeys_KeyBox_Click(int bit) {
    if (bit < 0 || bit >= kJoypadButtons) return;
    // A second click on the box that waits ends the wait.
    if (Waiting(ConfigKeysWindow::Waiting::Key, bit)) {
        EndWait();
        ConfigKeys.Note.SetCaption(kConfigKeysHint);
        return;
    }
    BeginWait(ConfigKeysWindow::Waiting::Key, bit);
}

void ConfigKeys_PadBox_Click(int bit) {
    if (bit < 0 || bit >= kJoypadButtons) return;
    if (Waiting(ConfigKeysWindow::Waiting::Pad, bit)) {
        EndWait();
        ConfigKeys.Note.SetCaption(kConfigKeysHint);
        return;
    }
    // The EndWait here matters when another box is waiting for a key: that wait is dropped as
    // well.
    if (!ConfigKeys.PadsReadable) {
        EndWait();
        ConfigKeys.Note.SetCaption("No gamepad can be read here: the keyboard alone plays.");
        return;
    }
    BeginWait(ConfigKeysWindow::Waiting::Pad, bit);
}

void ConfigKeys_KeyDown(int16_t keyCode, int16_t shift) {
    const bool escape = keyCode == kKeyEscape && shift == 0;
    if (ConfigKeys.WaitingFor == ConfigKeysWindow::Waiting::Nothing) {
        if (escape) ConfigKeys_Boton_Close_Click();
        return;
    }
    if (escape) {
        EndWait();
        ConfigKeys.Note.SetCaption(kConfigKeysHint);
        return;
    }
    // During a gamepad wait, keys other than a plain Esc are ignored.
    if (ConfigKeys.WaitingFor != ConfigKeysWindow::Waiting::Key) return;
    // Copied because EndWait sets WaitingRow to -1 before the closing message names the button.
    const int bit = ConfigKeys.WaitingRow;
    // Refused: the wait goes on, for another key.
    const std::string refusal = KeyMap_Refusal(keyCode, shift, bit);
    if (!refusal.empty()) {
        ConfigKeys.Note.SetCaption(refusal);
        return;
    }
    KeyMap[bit] = keyCode;
    KeyMap_Save();
    EndWait();
    ConfigKeys.Note.SetCaption(KeyName(keyCode) + " plays " + JoypadButtonName(bit) + ".");
}

void ConfigKeys_PadInputs(uint32_t held) {
    // PadsHeld is renewed at every call, even without a wait. After a refusal, the input must
    // therefore be let go and pressed again to count.
    const uint32_t before = ConfigKeys.PadsHeld;
    ConfigKeys.PadsHeld = held;
    if (ConfigKeys.WaitingFor != ConfigKeysWindow::Waiting::Pad) return;
    // What was held when the wait began is no answer.
    if (!padsKnown) {
        padsKnown = true;
        return;
    }
    // With A held before (1) and A and X held now (5), pressed is 4 and the loop below stops at 2,
    // X. Of several new inputs the lowest bit wins; the zero test keeps the loop finite.
    const uint32_t pressed = held & ~before;
    if (pressed == 0) return;
    int first = 0;
    while (!(pressed & (uint32_t{1} << first)))
        ++first;
    const PadInput in = static_cast<PadInput>(first);
    const int bit = ConfigKeys.WaitingRow;
    const std::string refusal = PadMap_Refusal(in, bit);
    if (!refusal.empty()) {
        ConfigKeys.Note.SetCaption(refusal);
        return;
    }
    // Replaces the button's whole set: B, played by X or B by default, is played by Y alone once Y
    // is chosen.
    PadMap[bit] = PadBit(in);
    KeyMap_Save();
    EndWait();
    ConfigKeys.Note.SetCaption(std::string(PadInputLabel(in)) + " plays " +
                               JoypadButtonName(bit) + ".");
}

void ConfigKeys_Boton_Defaults_Click() {
    KeyMap_SetDefaults();
    KeyMap_Save();
    EndWait();
    ConfigKeys.Note.SetCaption("The designed keys and gamepad buttons play again.");
}

void ConfigKeys_Boton_Close_Click() {
    EndWait();
    CurrentBackend().Hide(ConfigKeys);
}

void ConfigKeys_Unload() {
    EndWait();
}
