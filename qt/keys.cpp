#include "qt/keys.h"

int16_t KeyCodeOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Z: return 90;
    case Qt::Key_X: return 88;
    case Qt::Key_A: return 65;
    case Qt::Key_S: return 83;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: return 0;
    }
}

int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    int16_t state = 0;
    if (modifiers & Qt::ShiftModifier) state |= 1;
    if (modifiers & Qt::ControlModifier) state |= 2;
    if (modifiers & Qt::AltModifier) state |= 4;
    return state;
}
