// Turning Qt key events into the key codes and modifier state that the main
// window's key handlers take.
#pragma once

#include <Qt>
#include <cstdint>

// The code of frontend/keymap.h for a Qt key, or 0 for a key that has none
// (modifiers, lock keys, media keys, characters beyond Latin-1). Qt numbers
// printable keys by their characters, so the apostrophe (39) and the
// parentheses, per cent and ampersand (40, 37, 38) are not passed through:
// they would be the arrows' codes. With the keypad flag the digits and
// operators are the keypad's own keys.
int16_t KeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Bit 1 Shift, 2 Ctrl, 4 Alt; 0 when none is held. The keypad flag and the
// other modifiers do not count.
int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers);
