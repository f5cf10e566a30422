#include <gtest/gtest.h>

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

bool IsMapped(int qtKey) {
    for (const MappedKey& k : kMapped)
        if (k.qtKey == qtKey) return true;
    return false;
}

TEST(KeyCodeOf, TheEightJoypadKeysHaveTheirCodes) {
    for (const MappedKey& k : kMapped)
        EXPECT_EQ(KeyCodeOf(k.qtKey), k.code) << k.qtKey;
}

TEST(KeyCodeOf, EveryOtherPrintableKeyHasNone) {
    // Qt's codes of printable keys are their characters: ' ( % & are 39, 40,
    // 37 and 38, the codes of the arrows.
    for (int key = 0x20; key <= 0x7e; ++key) {
        if (IsMapped(key)) continue;
        EXPECT_EQ(KeyCodeOf(key), 0) << "Qt key 0x" << std::hex << key;
    }
}

TEST(KeyCodeOf, OnlyTheArrowsAmongSpecialKeys) {
    // Qt numbers its special keys from 0x01000000 (Escape, Tab, ... arrows,
    // modifiers, function keys) and its media keys from 0x01000100.
    for (int key = 0x01000000; key <= 0x010001ff; ++key) {
        if (IsMapped(key)) continue;
        EXPECT_EQ(KeyCodeOf(key), 0) << "Qt key 0x" << std::hex << key;
    }
    const int others[] = {0,           Qt::Key_unknown, Qt::Key_Adiaeresis,
                          Qt::Key_yen, Qt::Key_F35,     Qt::Key_Camera,
                          90 + 256,    39 + 0x100,      -39};
    for (int key : others)
        EXPECT_EQ(KeyCodeOf(key), 0) << "Qt key 0x" << std::hex << key;
}

TEST(ShiftStateOf, ShiftCtrlAltBitsOnly) {
    struct Case {
        Qt::KeyboardModifiers mods;
        int16_t state;
    };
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
