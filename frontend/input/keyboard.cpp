// The keyboard as joypad 1, the frame-skip keys and the keys of the menus'
// commands.
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/input/keymap.h"
#include "frontend/mainwindow.h"
#include "frontend/pacer.h"
#include "frontend/run_flags.h"
#include "frontend/time/rewind.h"
#include "ppu/io.h"
#include "settings/ini.h"

namespace {

// The key map of the design, or the user's own (frontend/input/keymap.h).
int ButtonBit(int16_t keyCode) {
    for (int bit = 0; bit < 8; ++bit)
        if (KeyMap[bit] == keyCode) return bit;
    return -1;
}

// The main window's entries that a key runs. Addresses only: nothing here
// depends on the order in which the files' objects are built.
MenuEntry* const kKeyedEntries[] = {
    &Emu.Menu_File_Open,        &Emu.Menu_File_Exit,        &Emu.Menu_Emu_SaveState,
    &Emu.Menu_Emu_LoadState,    &Emu.Menu_Emu_Slot[0],      &Emu.Menu_Emu_Slot[1],
    &Emu.Menu_Emu_Slot[2],      &Emu.Menu_Emu_Slot[3],      &Emu.Menu_Emu_Slot[4],
    &Emu.Menu_Emu_Slot[5],      &Emu.Menu_Emu_Slot[6],      &Emu.Menu_Emu_Slot[7],
    &Emu.Menu_Emu_Slot[8],      &Emu.Menu_Video_FullScreen, &Emu.Menu_Video_Screenshot,
    &Emu.Menu_Help_About,
};

// Whether a shortcut as the menus write it ("F5", "Ctrl+L", "Alt+Return")
// names the key pressed. "Return" is the main Enter key and "Enter" the
// keypad's, as in Qt's names; a keypad digit also runs the digit's entry.
bool ShortcutIs(std::string_view shortcut, int16_t code, int16_t shift) {
    int16_t wants = 0;
    for (;;) {
        if (shortcut.starts_with("Shift+")) wants |= 1;
        else if (shortcut.starts_with("Ctrl+")) wants |= 2;
        else if (shortcut.starts_with("Alt+")) wants |= 4;
        else break;
        shortcut.remove_prefix(shortcut.find('+') + 1);
    }
    if (shortcut.empty() || wants != shift) return false;
    if (shortcut == "Return") return code == 13;
    if (shortcut == "Enter") return code == 108;
    if (code >= 97 && code <= 105) code = static_cast<int16_t>(code - 96 + '0');
    return KeyName(code) == shortcut;
}

MenuEntry* KeyedEntry(int16_t code, int16_t shift) {
    if (code == 0) return nullptr;
    for (MenuEntry* e : kKeyedEntries) {
        if (ShortcutIs(e->Shortcut(), code, shift)) return e;
        for (const std::string& other : e->OtherShortcuts())
            if (ShortcutIs(other, code, shift)) return e;
    }
    return nullptr;
}

// Backspace rewinds while it is held, unless the user has made it a
// joypad button.
bool IsRewindKey(int16_t keyCode, int16_t shift) {
    return keyCode == kKeyBackspace && shift == 0 && ButtonBit(keyCode) < 0;
}

} // namespace

bool Emu_IsCommandKey(int16_t keyCode, int16_t shift) {
    return IsRewindKey(keyCode, shift) || KeyedEntry(keyCode, shift) != nullptr;
}

bool Emu_CommandKey(int16_t keyCode, int16_t shift, bool repeat) {
    if (IsRewindKey(keyCode, shift)) {
        if (!repeat && Emu.Menu_Emu_Rewind.Enabled()) Rewind_Hold(true);
        return true;
    }
    MenuEntry* entry = KeyedEntry(keyCode, shift);
    if (!entry) return false;
    // One press, one command: a held F11 would toggle full screen 25 times
    // a second, a held F12 fill the pictures folder.
    if (repeat) return true;
    if (entry->Enabled() && entry->Visible() && entry->Click) entry->Click();
    return true;
}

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
    if (keyCode == kKeyBackspace && ButtonBit(keyCode) < 0) Rewind_Hold(false);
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
    Rewind_Hold(false);
}
