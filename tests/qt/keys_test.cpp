/*
 * Checks the translation of Qt key numbers and modifiers into the program's 16-bit key codes, and
 * the names that belong to those codes. The functions are called directly with plain values,
 * without a window or a fixture. One table of eight joypad keys serves two tests: the first
 * compares its codes, the second uses it to notice another printable key landing on one of them.
 * Names are followed in both directions, from code to name and back to the code. The Shift, Ctrl
 * and Alt state is tested apart from the key codes.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "frontend/input/keymap.h"
#include "qt/keys.h"

namespace {

struct MappedKey {
    int qtKey;
    int16_t code;
};
constexpr MappedKey kMapped[] = {
    {Qt::Key_Z, 90},    {Qt::Key_X, 88},  {Qt::Key_A, 65},     {Qt::Key_S, 83},
    {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40},
};

// Tells the printable joypad keys Z, X, A and S from the rest, since these would fail the
// comparison with the table by matching their own rows.
bool IsMapped(int qtKey) {
    for (const MappedKey& k : kMapped)
        if (k.qtKey == qtKey) return true;
    return false;
}

TEST(KeyCodeOf, TheEightJoypadKeysHaveTheirCodes) {
    for (const MappedKey& k : kMapped)
        EXPECT_EQ(KeyCodeOf(k.qtKey), k.code) << k.qtKey;
}

TEST(KeyCodeOf, EveryPrintableKeyHasACodeOfItsOwnAndNoneIsAnArrow) {
    // Qt's codes of printable keys are their characters: ' ( % & are 39, 40,
    // 37 and 38, the codes of the arrows. Each must have a code of its own
    // that names it.
    std::map<int16_t, int> seen;
    for (int key = 0x20; key <= 0x7e; ++key) {
        if (key >= 'a' && key <= 'z') continue; // Qt reports letters upper case
        const int16_t code = KeyCodeOf(key);
        SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << key);
        // Code 0 stands for no key. The assert ends the test here, because the checks of
        // uniqueness and name below mean nothing for it.
        ASSERT_NE(code, 0);
        if (!IsMapped(key)) {
            for (const MappedKey& k : kMapped)
                EXPECT_NE(code, k.code);
        }
        // emplace does not replace an entry, so it returns false when an earlier key already has
        // this code.
        EXPECT_TRUE(seen.emplace(code, key).second) << "code " << code << " taken by 0x"
                                                    << seen[code];
        const std::string name = KeyName(code);
        if (key == ' ') {
            EXPECT_EQ(name, "Space");
        } else {
            // A printable key is named by its own character: 90 gives "Z" and 256 + '+' gives "+".
            EXPECT_EQ(name, std::string(1, static_cast<char>(key)));
        }
        // The name must lead back to the same code, or a binding stored by name would return as
        // another key.
        EXPECT_EQ(KeyFromName(name), code);
    }
    EXPECT_EQ(KeyName(KeyCodeOf(Qt::Key_Adiaeresis)), "\xC3\x84"); // Ä in UTF-8
    // The values skipped in the loop above give no key. Passed through unchanged, 'a' would be 97,
    // which is the code of the keypad's 1.
    for (int key = 'a'; key <= 'z'; ++key)
        EXPECT_EQ(KeyCodeOf(key), 0);
}

TEST(KeyCodeOf, SpecialKeysTheirCodesAndModifiersNone) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers mods;
        int16_t code;
        const char* name;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, pad = Qt::KeypadModifier;
    // The modifiers matter where two keys share a Qt number: Key_1 is 97 with the keypad flag and
    // 49 without it. The last two rows would become 39, the Right arrow, if the sign or the upper
    // byte were dropped.
    const Case cases[] = {
        {Qt::Key_Tab, none, 9, "Tab"},          {Qt::Key_Backtab, none, 9, "Tab"},
        {Qt::Key_Escape, none, 27, "Esc"},      {Qt::Key_Return, none, 13, "Enter"},
        {Qt::Key_Enter, pad, 108, "Num Enter"}, {Qt::Key_Backspace, none, 8, "Backspace"},
        {Qt::Key_Insert, none, 45, "Insert"},   {Qt::Key_Delete, none, 46, "Delete"},
        {Qt::Key_Home, none, 36, "Home"},       {Qt::Key_End, none, 35, "End"},
        {Qt::Key_PageUp, none, 33, "Page Up"},  {Qt::Key_PageDown, none, 34, "Page Down"},
        {Qt::Key_Pause, none, 19, "Pause"},     {Qt::Key_Menu, none, 93, "Menu"},
        {Qt::Key_F1, none, 112, "F1"},          {Qt::Key_F5, none, 116, "F5"},
        {Qt::Key_F12, none, 123, "F12"},        {Qt::Key_F24, none, 135, "F24"},
        // The keypad: its digits and operators are keys of their own, its
        // arrows (Num Lock off) the arrows.
        {Qt::Key_1, pad, 97, "Num 1"},          {Qt::Key_0, pad, 96, "Num 0"},
        {Qt::Key_Plus, pad, 107, "Num +"},      {Qt::Key_Minus, pad, 109, "Num -"},
        {Qt::Key_Asterisk, pad, 106, "Num *"},  {Qt::Key_Slash, pad, 111, "Num /"},
        {Qt::Key_Period, pad, 110, "Num ."},    {Qt::Key_Left, pad, 37, "Left"},
        {Qt::Key_1, none, 49, "1"},             {Qt::Key_Plus, none, 256 + '+', "+"},
        // Shift, Ctrl and Alt alone: codes that name no key.
        {Qt::Key_Shift, none, kKeyShift, ""},   {Qt::Key_Control, none, kKeyCtrl, ""},
        {Qt::Key_Alt, none, kKeyAlt, ""},       {Qt::Key_Shift, Qt::ShiftModifier, kKeyShift, ""},
        // No key to play a button with: other modifiers, locks, media keys.
        {Qt::Key_AltGr, none, 0, ""},
        {Qt::Key_Meta, none, 0, ""},            {Qt::Key_CapsLock, none, 0, ""},
        {Qt::Key_NumLock, none, 0, ""},         {Qt::Key_F25, none, 0, ""},
        {Qt::Key_VolumeUp, none, 0, ""},        {Qt::Key_Camera, none, 0, ""},
        {Qt::Key_unknown, none, 0, ""},         {0, none, 0, ""},
        {-39, none, 0, ""},                     {39 + 0x100, none, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.qtKey);
        EXPECT_EQ(KeyCodeOf(c.qtKey, c.mods), c.code);
        EXPECT_EQ(KeyName(c.code), c.name);
        // An empty name is shared by several codes, so it cannot lead back to one of them.
        if (c.name[0] != '\0') {
            EXPECT_EQ(KeyFromName(c.name), c.code);
        }
    }
}

TEST(ShiftStateOf, ShiftCtrlAltBitsOnly) {
    struct Case {
        Qt::KeyboardModifiers mods;
        int16_t state;
    };
    // Shift is 1, Ctrl 2 and Alt 4, so all three give 7. The other flags add nothing: keypad with
    // Shift is still 1.
    const Case cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::AltModifier, 4},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
        {Qt::KeypadModifier, 0},
        {Qt::MetaModifier, 0},
        {Qt::GroupSwitchModifier, 0},
        {Qt::KeypadModifier | Qt::ShiftModifier, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftStateOf(c.mods), c.state) << c.mods.toInt();
}

} // namespace
