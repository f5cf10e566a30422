// Turning Qt key events into the key codes and modifier state that the main
// window's key handlers take.
#pragma once

#include <QEvent>
#include <Qt>
#include <cstdint>

// The code of frontend/input/keymap.h for a Qt key, or 0 for a key that has none
// (AltGr, Meta, lock keys, media keys, characters beyond Latin-1). Shift,
// Ctrl and Alt have codes that name no key, so that Configure Keys can say
// why they play no button. Qt numbers
// printable keys by their characters, so the apostrophe (39) and the
// parentheses, per cent and ampersand (40, 37, 38) are not passed through:
// they would be the arrows' codes. With the keypad flag the digits and
// operators are the keypad's own keys.
int16_t KeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Bit 1 Shift, 2 Ctrl, 4 Alt; 0 when none is held. The keypad flag and the
// other modifiers do not count.
int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers);

// Tells the presses that a held key repeats. Qt marks most of them, but on
// X11 it tells a repeat by the press queued behind its release, and when the
// window thread takes the release before the press has arrived (the machine
// running flat out pumps events that often) neither is marked. The server
// gives both of a repeat's events one time stamp, which no hand can: a press
// of the key just released, at the release's millisecond, is a repeat too.
class KeyRepeats {
  public:
    // Feeds one key event of a window; true for a press that a held key
    // repeats.
    bool Repeated(QEvent::Type type, int qtKey, bool autoRepeat, quint64 timestamp);

  private:
    int releasedKey_ = 0; // the last release not marked as a repeat
    quint64 releasedAt_ = 0;
};
