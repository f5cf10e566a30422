/*
 * Translates Qt keys and modifiers into the program's own key codes and shift bits, and spots
 * repeated presses. The two translations keep no state, while KeyRepeats remembers the last
 * unmarked release and so needs releases as well as presses, in order.
 */
#include "qt/keys.h"

#include "frontend/input/keymap.h"

namespace {

// A character key without a code of its own: 256 plus its Latin-1 code.
constexpr int16_t kCharKeys = 256;

// Returns 0 for a key that is no keypad character, which sends KeyCodeOf on to its general tests.
// Keypad 7 gives 96 + 55 - 48 = 103.
int16_t KeypadCode(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<int16_t>(96 + qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Enter: return 108;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    default: return 0;
    }
}

} // namespace

int16_t KeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        // The keypad's arrows and Home, End, ... (Num Lock off) are those keys.
        if (const int16_t code = KeypadCode(qtKey)) return code;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<int16_t>(qtKey);
    if (qtKey == Qt::Key_Space) return 32;
    if ((qtKey >= 0x21 && qtKey <= 0x7E) || (qtKey >= 0xA1 && qtKey <= 0xFF)) {
        // Qt's lower-case letters never come as keys; nothing above is one.
        if (qtKey >= 'a' && qtKey <= 'z') return 0;
        // The offset keeps characters clear of the named keys: the apostrophe becomes 256 + 39 =
        // 295, while 39 stays the right arrow.
        return static_cast<int16_t>(kCharKeys + qtKey);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<int16_t>(112 + qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9; // Shift+Tab
    case Qt::Key_Return: return 13;
    // Same code as in KeypadCode, for an Enter that comes without the keypad flag.
    case Qt::Key_Enter: return 108;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return kKeyCtrl;
    case Qt::Key_Alt: return kKeyAlt;
    default: return 0;
    }
}

// The bits add up: Shift and Ctrl together give 3.
int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    int16_t state = 0;
    if (modifiers & Qt::ShiftModifier) state |= 1;
    if (modifiers & Qt::ControlModifier) state |= 2;
    if (modifiers & Qt::AltModifier) state |= 4;
    return state;
}

bool KeyRepeats::Repeated(QEvent::Type type, int qtKey, bool autoRepeat, quint64 timestamp) {
    if (type == QEvent::KeyRelease) {
        if (!autoRepeat) {
            releasedKey_ = qtKey;
            releasedAt_ = timestamp;
        }
        return false;
    }
    if (type != QEvent::KeyPress) return false;
    const bool paired = releasedKey_ != 0 && qtKey == releasedKey_ && timestamp == releasedAt_;
    // Any press uses up the remembered release, so one release pairs with at most one press. After
    // a release at 1000, a press of that key stamped 1000 is a repeat; one stamped 1001 is new.
    releasedKey_ = 0;
    return autoRepeat || paired;
}
