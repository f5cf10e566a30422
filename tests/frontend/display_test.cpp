/*
 * Checks the surfaces the emulator draws on and the steps that carry the small picture Pant[0] to
 * Pant[1], which is twice as wide and high: set-up, the frame copy, clearing and the video menu
 * commands. The options are globals shared by these steps, so the cases set what they depend on,
 * call one function and compare whole surfaces. NotAll and FirstDifference return an empty text
 * when the pixels agree. State is often set beforehand to the opposite of the expected result, so
 * that a function doing nothing fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/frameloop.h"
#include "frontend/mainwindow_layout.h"
#include "tests/ppu/picture_fixture.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "settings/ini.h"
#include "tests/common/scratch_folder.h"

namespace {

using namespace picture_test;

using DisplayTest = PictureTest;

TEST_F(DisplayTest, SurfaceSizesAndBackgrounds) {
    struct Case {
        const char* name;
        const Surface& s;
        int w, h;
        uint32_t background;
    } cases[] = {
        {"Pant(0)", Pant[0], 256, 240, kBlack},   {"Pant(1)", Pant[1], 512, 480, kBlack},
        {"Sprite", Sprite, 256, 256, kBlack},     {"Pat(0)", Pat[0], 128, 128, kPatGrey},
        {"Pat(15)", Pat[15], 128, 128, kPatGrey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.s.Width(), c.w) << c.name;
        EXPECT_EQ(c.s.Height(), c.h) << c.name;
        EXPECT_EQ(c.s.BackColor(), c.background) << c.name;
    }
}

TEST_F(DisplayTest, SetupDisplayClearsAndTakesRedrawAllFromTheStartupText) {
    // Only the exact text "1" selects redraw-all. Empty text, a leading blank, "01" and "on" all
    // count as off, so the text is not converted to a number first.
    struct Case {
        std::string setting;
        bool redrawAll;
    } cases[] = {{"1", true},   {"0", false},  {"", false},
                 {" 1", false}, {"01", false}, {"on", false}};
    for (const Case& c : cases) {
        Fill(Pant[0], kWhite);
        Fill(Pant[1], kWhite);
        // Both flags start as the reverse of what set-up must leave, so each is seen to be
        // written: Pant[0] ends shown and not retained, Pant[1] hidden and retained.
        Pant[0].Shown = false;
        Pant[0].Retained = true;
        Pant[1].Shown = true;
        Pant[1].Retained = false;
        DoubleBSetting = c.setting;
        // The current option does not matter, only the text read at start-up.
        DoubleBuffer = Bool16(!c.redrawAll);
        RedrawAll = Bool16(!c.redrawAll);

        Emu_SetupDisplay();

        EXPECT_EQ(RedrawAll != 0, c.redrawAll) << '"' << c.setting << '"';
        EXPECT_TRUE(Pant[0].Shown);
        EXPECT_FALSE(Pant[0].Retained);
        EXPECT_FALSE(Pant[1].Shown);
        EXPECT_TRUE(Pant[1].Retained);
        EXPECT_EQ(NotAll(Pant[0], 0, 0, 256, 240, kBlack), "");
        EXPECT_EQ(NotAll(Pant[1], 0, 0, 512, 480, kBlack), "");
    }
}

TEST_F(DisplayTest, FrameCopyByVideoOptions) {
    enum class Copy { None, Plain, Stretch, DirtyBlocks };
    // Without double buffering nothing is copied, whatever the other two say. With it but without
    // mode2x the copy is plain and dirtyRects has no effect. Only with both on does dirtyRects
    // choose between marked blocks and the whole stretched picture.
    struct Case {
        bool doubleBuffer, mode2x, dirtyRects;
        Copy copy;
    } cases[] = {
        {false, false, false, Copy::None},  {false, true, true, Copy::None},
        {false, true, false, Copy::None},   {true, false, true, Copy::Plain},
        {true, false, false, Copy::Plain},  {true, true, true, Copy::DirtyBlocks},
        {true, true, false, Copy::Stretch},
    };
    // Marked blocks, including the extra column and row that are never copied.
    const std::vector<std::pair<int, int>> marks = {{0, 0}, {3, 2}, {15, 14}, {16, 3}, {4, 15}};
    for (const Case& c : cases) {
        // Called again by hand for each case, because the comparison expects a black Pant[1] and
        // counts only this case's marks.
        SetUp();
        FillTagged(Pant[0], 9);
        for (auto [col, row] : marks)
            DirtyCell(col, row) = kTrue;
        DoubleBuffer = Bool16(c.doubleBuffer);
        Mode2X = Bool16(c.mode2x);
        DirtyRects = Bool16(c.dirtyRects);

        Emu_FrameCopy();

        Surface expected(512, 480, kBlack);
        // A block is 32 by 32 window pixels, which gives 512 / 32 = 16 columns and 480 / 32 = 15
        // rows. Pixel (100, 70) lies in block (3, 2), which is marked; marks in column 16 or row
        // 15 lie outside the picture.
        auto dirty = [&](int x, int y) {
            for (auto [col, row] : marks)
                if (col < 16 && row < 15 && x / 32 == col && y / 32 == row) return true;
            return false;
        };
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 512; ++x) {
                const bool stretched =
                    c.copy == Copy::Stretch || (c.copy == Copy::DirtyBlocks && dirty(x, y));
                // Halving the coordinates repeats each source pixel in a 2 by 2 square: (100, 70)
                // and (101, 71) both take (50, 35).
                if (stretched) expected.SetPixel(x, y, Pant[0].Pixel(x / 2, y / 2));
                if (c.copy == Copy::Plain && x < 256 && y < 240)
                    expected.SetPixel(x, y, Pant[0].Pixel(x, y));
            }
        }
        const char* name = c.copy == Copy::None      ? "none"
                           : c.copy == Copy::Plain   ? "plain"
                           : c.copy == Copy::Stretch ? "stretch"
                                                     : "dirty blocks";
        EXPECT_EQ(FirstDifference(Pant[1], 0, 0, expected, 0, 0, 512, 480), "") << name;

        for (auto [col, row] : marks) {
            // A mark is cleared only when its block was copied, so the other copies leave all
            // marks, and the two off the picture survive even a dirty-block copy.
            const bool cleared = c.copy == Copy::DirtyBlocks && col < 16 && row < 15;
            EXPECT_EQ(DirtyCell(col, row) == 0, cleared) << name << " " << col << "," << row;
        }
        EXPECT_EQ(CountDirty(),
                  static_cast<int>(marks.size()) - (c.copy == Copy::DirtyBlocks ? 3 : 0))
            << name;
    }
}

TEST_F(DisplayTest, ClearScreens) {
    Fill(Pant[0], kWhite);
    Fill(Pant[1], kWhite);
    Fill(Sprite, kWhite);
    Fill(Pat[3], kWhite);
    // Any value other than 240 would do, so that the check below sees every entry rewritten.
    std::fill(std::begin(SPR_RAM), std::end(SPR_RAM), int16_t{7});
    RedrawAll = kFalse;

    Emu_ClearScreens();

    EXPECT_EQ(NotAll(Pant[0], 0, 0, 256, 240, kBlack), "");
    EXPECT_EQ(NotAll(Pant[1], 0, 0, 512, 480, kBlack), "");
    EXPECT_EQ(NotAll(Sprite, 0, 0, 256, 256, kBlack), "");
    for (int16_t v : SPR_RAM)
        ASSERT_EQ(v, 240);
    EXPECT_TRUE(RedrawAll);
    // The tile cache is not one of the screens.
    EXPECT_EQ(NotAll(Pat[3], 0, 0, 128, 128, kWhite), "");
}

class VideoCommandTest : public PictureTest {
  protected:
    void SetUp() override {
        PictureTest::SetUp();
        backend.folder = folder;
        SetBackend(&backend);
        // With "0" set-up leaves RedrawAll False, which tells it apart from a command that skipped
        // set-up and left the True set in the test.
        DoubleBSetting = "0";
    }
    // The backend is a member of the fixture and is destroyed after this, so the global pointer to
    // it has to be cleared first.
    void TearDown() override { SetBackend(nullptr); }
    HeadlessBackend backend;
    ScratchFolder scratch{"video"};
    // Declared after scratch, because members are initialised in order and this one calls
    // scratch.Path().
    const std::string folder = scratch.Path();
};

TEST_F(VideoCommandTest, ClickTogglesOptionMarkSetupAndSetting) {
    struct Options {
        bool doubleBuffer, mode2x, dirtyRects, useMask;
        bool operator==(const Options&) const = default;
    };
    // Modo 2X is the one command that changes a second option: switching it on forces Double
    // Buffering on, and writes "1" only if it was off before. Switching it off leaves Double
    // Buffering alone. Dirty Rectangle is the one that skips the set-up.
    struct Case {
        const char* name;
        void (*click)();
        Options before, after;
        const char* doubleb; // the setting afterwards
        bool setup;          // the screens were cleared
    } cases[] = {
        {"Double Buffering off",
         Menu_Video_DobleBuff_Click,
         {true, true, true, true},
         {false, true, true, true},
         "0",
         true},
        {"Double Buffering on",
         Menu_Video_DobleBuff_Click,
         {false, true, true, false},
         {true, true, true, false},
         "1",
         true},
        {"Use Video Mask off",
         Menu_Video_Mask_Click,
         {true, true, true, true},
         {true, true, true, false},
         "old",
         true},
        {"Use Video Mask on",
         Menu_Video_Mask_Click,
         {false, true, true, false},
         {false, true, true, true},
         "old",
         true},
        {"Modo 2X on turns Double Buffering on",
         Menu_Video_Modo2X_Click,
         {false, false, true, true},
         {true, true, true, true},
         "1",
         true},
        {"Modo 2X on with Double Buffering on",
         Menu_Video_Modo2X_Click,
         {true, false, true, true},
         {true, true, true, true},
         "old",
         true},
        {"Modo 2X off leaves Double Buffering on",
         Menu_Video_Modo2X_Click,
         {true, true, true, true},
         {true, false, true, true},
         "old",
         true},
        {"Modo 2X off with Double Buffering off",
         Menu_Video_Modo2X_Click,
         {false, true, true, true},
         {false, false, true, true},
         "old",
         true},
        {"Dirty Rectangle off",
         Menu_Video_Dirty_Click,
         {true, true, true, true},
         {true, true, false, true},
         "old",
         false},
        {"Dirty Rectangle on",
         Menu_Video_Dirty_Click,
         {true, true, false, true},
         {true, true, true, true},
         "old",
         false},
    };
    for (const Case& c : cases) {
        // A text no command writes, so finding it afterwards shows that the setting was left
        // alone.
        Ini_Write("Video", "doubleb", "old");
        DoubleBuffer = Bool16(c.before.doubleBuffer);
        Mode2X = Bool16(c.before.mode2x);
        DirtyRects = Bool16(c.before.dirtyRects);
        UseMask = Bool16(c.before.useMask);
        Emu.Menu_Video_DobleBuff.SetChecked(c.before.doubleBuffer);
        Emu.Menu_Video_Modo2X.SetChecked(c.before.mode2x);
        Emu.Menu_Video_Dirty.SetChecked(c.before.dirtyRects);
        Emu.Menu_Video_Mask.SetChecked(c.before.useMask);
        Fill(Pant[0], kWhite);
        Fill(Pant[1], kWhite);
        RedrawAll = kTrue;

        c.click();

        // The != 0 accepts any non-zero value as on, so the loop below checks the stored values
        // too.
        const Options now{DoubleBuffer != 0, Mode2X != 0, DirtyRects != 0, UseMask != 0};
        EXPECT_TRUE(now == c.after) << c.name;
        // Every option stored as a proper True or False.
        for (int16_t v : {DoubleBuffer, Mode2X, DirtyRects, UseMask})
            EXPECT_TRUE(v == kTrue || v == kFalse) << c.name;
        const Options marks{Emu.Menu_Video_DobleBuff.Checked(), Emu.Menu_Video_Modo2X.Checked(),
                            Emu.Menu_Video_Dirty.Checked(), Emu.Menu_Video_Mask.Checked()};
        EXPECT_TRUE(marks == c.after) << c.name;
        EXPECT_EQ(Ini_Read("Video", "doubleb"), c.doubleb) << c.name;
        const uint32_t screen = c.setup ? kBlack : kWhite;
        EXPECT_EQ(NotAll(Pant[0], 0, 0, 256, 240, screen), "") << c.name;
        EXPECT_EQ(NotAll(Pant[1], 0, 0, 512, 480, screen), "") << c.name;
        // The set-up follows the start-up text "0", not the new option.
        EXPECT_EQ(RedrawAll != 0, !c.setup) << c.name;
    }
    EXPECT_TRUE(backend.messages.empty());
}

} // namespace
