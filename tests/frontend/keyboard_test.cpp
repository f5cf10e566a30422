#include <string>

#include "frontend_fixture.h"
#include "settings/ini.h"

namespace {

class KeyboardTest : public FrontendTest {};

struct KeyCase {
    int16_t code;
    uint8_t bit; // 0 for a key that drives no button
};

// The eight joypad keys, and codes next to them or equal to the map's
// characters read another way, which must drive nothing.
const KeyCase kKeys[] = {
    {90, 0x01}, {88, 0x02}, {65, 0x04}, {83, 0x08}, // Z X A S
    {38, 0x10}, {40, 0x20}, {37, 0x40}, {39, 0x80}, // Up Down Left Right
    {122, 0},   {120, 0},   {97, 0},    {115, 0},   // z x a s
    {36, 0},    {41, 0},    {89, 0},    {13, 0},    {32, 0}, {0, 0}, {-1, 0}, {255, 0},
};

TEST_F(KeyboardTest, EachMapKeyDrivesItsOwnBitAndNoOtherCodeDrivesAny) {
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(testing::Message() << "key code " << k.code);
        Pad_Buttons = 0;
        Emu_KeyDown(k.code, 0);
        EXPECT_EQ(Pad_Buttons, k.bit);
        Emu_KeyUp(k.code, 0);
        EXPECT_EQ(Pad_Buttons, 0);
        // Releasing clears only its own bit.
        Pad_Buttons = 0xFF;
        Emu_KeyUp(k.code, 0);
        EXPECT_EQ(Pad_Buttons, 0xFF & ~k.bit);
    }
}

TEST_F(KeyboardTest, ModifiersBlockKeyDownAndKeyUp) {
    for (int16_t shift : {1, 2, 4, 7}) {
        SCOPED_TRACE(testing::Message() << "modifiers " << shift);
        Pad_Buttons = 0;
        Emu_KeyDown(90, shift);
        EXPECT_EQ(Pad_Buttons, 0);
        // Pressed plainly, released with a modifier held: stays held.
        Emu_KeyDown(90, 0);
        Emu_KeyUp(90, shift);
        EXPECT_EQ(Pad_Buttons, 0x01);
        Emu_KeyUp(90, 0);
        EXPECT_EQ(Pad_Buttons, 0);
    }
}

TEST_F(KeyboardTest, TwoKeysHeldAndOneReleased) {
    Emu_KeyDown(83, 0);
    Emu_KeyDown(39, 0);
    EXPECT_EQ(Pad_Buttons, 0x88);
    Emu_KeyUp(83, 0);
    EXPECT_EQ(Pad_Buttons, 0x80);
}

TEST_F(KeyboardTest, LosingTheFocusReleasesEveryButton) {
    for (int16_t code : {90, 88, 38, 37})
        Emu_KeyDown(code, 0);
    ASSERT_NE(Pad_Buttons, 0);
    Emu_LostFocus();
    EXPECT_EQ(Pad_Buttons, 0);
}

struct SkipKeyCase {
    int16_t start;
    int16_t key;
    int16_t after;
    bool written; // the settings file and the label change
};

const SkipKeyCase kSkipKeys[] = {
    {0, '+', 1, true},   {24, '+', 25, true}, {25, '+', 25, false}, {30, '+', 30, false},
    {-2, '+', -1, true}, {1, '-', 0, true},   {0, '-', 0, false},   {-2, '-', -2, false},
    {30, '-', 29, true}, {5, '=', 5, false},  {5, '_', 5, false},   {5, 'a', 5, false},
};

TEST_F(KeyboardTest, PlusAndMinusMoveFrameSkipWithinZeroToTwentyFiveAndStoreIt) {
    for (const SkipKeyCase& k : kSkipKeys) {
        SCOPED_TRACE(testing::Message() << k.start << " then '" << char(k.key) << "'");
        std::filesystem::remove(dir + "/quillaro.ini");
        FrameSkip = k.start;
        Emu.lblfrmskp.SetCaption("label");
        Emu_KeyPress(k.key);
        EXPECT_EQ(FrameSkip, k.after);
        if (k.written) {
            EXPECT_EQ(Emu.lblfrmskp.Caption(), std::to_string(k.after));
            EXPECT_EQ(Ini_Read("General", "frameskip"), std::to_string(k.after));
        } else {
            EXPECT_EQ(Emu.lblfrmskp.Caption(), "label");
            EXPECT_FALSE(std::filesystem::exists(dir + "/quillaro.ini"));
        }
    }
}

} // namespace
