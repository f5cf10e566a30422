// Turning Qt key events into the key codes and modifier state that the main
// window's key handlers take.
#pragma once

#include <Qt>
#include <cstdint>

// The code the key map knows for a Qt key, or 0 for any key outside it. Only
// the eight joypad keys have a code: Qt's codes of other keys may equal a
// mapped code (Qt::Key_Apostrophe is 39, the code of Right), so nothing is
// passed through.
int16_t KeyCodeOf(int qtKey);

// Bit 1 Shift, 2 Ctrl, 4 Alt; 0 when none is held. The keypad flag and the
// other modifiers do not count.
int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers);
