// Picture sizes, full screen and the TV aspect in the control model: the
// "size" setting, the entries' marks, and the geometry the Qt view lays out.
#include <gtest/gtest.h>

#include <ostream>

#include "frontend/video/window_size.h"
#include "frontend_fixture.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload and the next stand
// outside the unnamed namespace below. Without them a failed comparison would print the raw bytes
// of the struct.
void PrintTo(const PictureRect& r, std::ostream* os) {
    *os << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}
void PrintTo(const ClientSize& s, std::ostream* os) {
    *os << s.width << " x " << s.height;
}

namespace {

// The tests of this fixture act on the one Emu object, which keeps its state between them. SetUp
// therefore puts back both the mode and the menu marks, and a test may end with full screen still
// on.
class WindowSizeTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // As the program starts: the Original window, nothing else on.
        Emu.ScreenMode.SetSize(kOriginalWindow);
        Emu.ScreenMode.SetFullScreen(false);
        Emu.ScreenMode.SetFillScreen(false);
        Emu.ScreenMode.SetTVAspect(false);
        // A mark is held by the entry and the state by ScreenMode, so both are reset. A mark left
        // over would make the checks that an entry starts unchecked fail.
        for (MenuEntry* e : {&Emu.Menu_Video_FullScreen, &Emu.Menu_Video_FillScreen,
                             &Emu.Menu_Video_TVAspect})
            e->SetChecked(false);
    }
    // The size whose entry is checked; 0 unless exactly one is.
    static int CheckedSize() {
        int checked = 0, count = 0;
        for (int n = kOriginalWindow; n <= kLargestPictureSize; ++n) {
            if (Emu.SizeEntry(n)->Checked()) {
                checked = n;
                ++count;
            }
        }
        // No mark and several marks both give 0. With 2 and 3 both checked the loop ends with
        // checked at 3 and count at 2, and answering 3 would hide the mark that was not taken off.
        return count == 1 ? checked : 0;
    }
};

// One start-up: the whole text of the settings file and the size expected from it. A text without
// characters means that no file is written at all.
struct SizeSetting {
    const char* file;
    int size;
};
void PrintTo(const SizeSetting& c, std::ostream* os) {
    *os << '"' << c.file << '"';
}
class SizeSettingTest : public WindowSizeTest, public ::testing::WithParamInterface<SizeSetting> {};

TEST_P(SizeSettingTest, StartUpReadsTheSizeKey) {
    if (*GetParam().file) WriteSettings(GetParam().file);
    Emu.ScreenMode.SetSize(3); // start-up must set it either way
    Emu_Load();
    // The mode and the marks are checked apart, since start-up has to bring both into line with
    // the file.
    EXPECT_EQ(Emu.ScreenMode.Size(), GetParam().size);
    EXPECT_EQ(CheckedSize(), GetParam().size);
    // Reading writes nothing.
    EXPECT_EQ(ReadSettings(), GetParam().file);
}

// Section and key match in either case, and the key counts only under Video. Of the numbers just
// 2, 3 and 4 are taken, and the value must be a number to its end: 3x is not read as 3. A value
// that is refused gives the original window without a message or a rewrite of the file being
// needed.
INSTANTIATE_TEST_SUITE_P(Values, SizeSettingTest,
                         ::testing::Values(SizeSetting{"", kOriginalWindow},
                                           SizeSetting{"[Video]\nsize=original\n", kOriginalWindow},
                                           SizeSetting{"[Video]\nsize=2\n", 2},
                                           SizeSetting{"[Video]\nsize=3\n", 3},
                                           SizeSetting{"[Video]\nsize=4\n", 4},
                                           SizeSetting{"[video]\nSIZE=4\n", 4},
                                           SizeSetting{"[Video]\nsize=1\n", kOriginalWindow},
                                           SizeSetting{"[Video]\nsize=5\n", kOriginalWindow},
                                           SizeSetting{"[Video]\nsize=3x\n", kOriginalWindow},
                                           SizeSetting{"[Video]\nsize=-2\n", kOriginalWindow},
                                           SizeSetting{"[Video]\nsize=\n", kOriginalWindow},
                                           SizeSetting{"[General]\nsize=3\n", kOriginalWindow}));

TEST_F(WindowSizeTest, TheEntriesAreOneOfFourAndWriteTheKey) {
    Emu_Load();
    EXPECT_EQ(Emu.Menu_Video_Size.Caption(), "Window Size");
    struct Step {
        int size;
        const char* written;
    };
    // Size 4 comes twice because a click on the entry already checked must leave it checked. These
    // entries choose one of several and do not toggle.
    const Step steps[] = {{3, "3"}, {2, "2"}, {4, "4"}, {4, "4"}, {kOriginalWindow, "original"}};
    for (const Step& s : steps) {
        Emu.SizeEntry(s.size)->Click();
        EXPECT_EQ(Emu.ScreenMode.Size(), s.size);
        EXPECT_EQ(CheckedSize(), s.size);
        // Read back after each click, so the key has to be written by the click itself and not
        // later, when the program ends.
        EXPECT_EQ(Ini_Read("Video", "size"), s.written);
    }
    // Remembered at the next start.
    Emu.Menu_Video_Size3.Click();
    // The size in memory is overwritten first, so the 3 found after Emu_Load can only come from
    // the settings file.
    Emu.ScreenMode.SetSize(kOriginalWindow);
    Emu_Load();
    EXPECT_EQ(Emu.ScreenMode.Size(), 3);
    EXPECT_EQ(CheckedSize(), 3);
}

TEST_F(WindowSizeTest, FullScreenFillAndTVAspectToggleAndAreNotRemembered) {
    WriteSettings("[Video]\nsize=2\n");
    Emu_Load();
    struct Toggle {
        // A reference, since the click must reach the real menu entry. The member pointer beside
        // it reads the state that belongs to that entry, so one loop can serve the three toggles.
        MenuEntry& entry;
        bool (PictureMode::*state)() const;
    };
    const Toggle toggles[] = {{Emu.Menu_Video_FullScreen, &PictureMode::FullScreen},
                              {Emu.Menu_Video_FillScreen, &PictureMode::FillScreen},
                              {Emu.Menu_Video_TVAspect, &PictureMode::TVAspect}};
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.entry.Caption());
        EXPECT_FALSE((Emu.ScreenMode.*t.state)());
        EXPECT_FALSE(t.entry.Checked());
        t.entry.Click();
        EXPECT_TRUE((Emu.ScreenMode.*t.state)());
        EXPECT_TRUE(t.entry.Checked());
        t.entry.Click();
        EXPECT_FALSE((Emu.ScreenMode.*t.state)());
        EXPECT_FALSE(t.entry.Checked());
    }
    EXPECT_EQ(Emu.ScreenMode.Size(), 2) << "the size stays as chosen";
    // The text is compared whole: an added key for one of the toggles would show here, not just a
    // changed size.
    EXPECT_EQ(ReadSettings(), "[Video]\nsize=2\n");
}

TEST_F(WindowSizeTest, EscapeLeavesFullScreenAndOnlyThere) {
    Emu_Load();
    // The result tells whether Escape did something. It is false in a window, true for the press
    // that leaves full screen, and false again for the next press.
    EXPECT_FALSE(WindowSize_Escape());
    EXPECT_FALSE(Emu.ScreenMode.FullScreen());
    Emu.Menu_Video_FullScreen.Click();
    ASSERT_TRUE(Emu.ScreenMode.FullScreen());
    EXPECT_TRUE(WindowSize_Escape());
    EXPECT_FALSE(Emu.ScreenMode.FullScreen());
    // Escape changes the state without a click on the entry, so the mark has to be taken off along
    // with it.
    EXPECT_FALSE(Emu.Menu_Video_FullScreen.Checked());
    EXPECT_FALSE(WindowSize_Escape());
}

// An enlarged window that the user drags or maximises keeps that size for
// the run: TV Aspect and full screen leave it alone, nothing of it is
// written, and choosing a size (the same one too) gives the window that
// size again.
TEST_F(WindowSizeTest, ADraggedSizeLastsUntilASizeIsChosenAndIsNotWritten) {
    WriteSettings("[Video]\nsize=3\n");
    Emu_Load();
    // The chosen size follows from the picture: 3 x 256 = 768 wide, and 3 x 240 = 720 high plus 25
    // for the status line gives 745.
    const ClientSize chosen{768, 745}, dragged{1000, 800}, maximised{1920, 1030};
    EXPECT_EQ(WindowSize_Client(3), chosen);
    EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());

    // The arguments are the new client size, whether the window is maximised, and the size that
    // fits the screen. That last one equals the chosen size here, so the window really is the
    // enlarged one.
    WindowSize_Resized(dragged, false, 3);
    EXPECT_EQ(Emu.ScreenMode.Dragged(), dragged);
    EXPECT_FALSE(Emu.ScreenMode.Maximised());
    EXPECT_EQ(WindowSize_Client(3), dragged);
    // The two entries are clicked in nested order, which covers TV Aspect alone and both together,
    // and leaves both off again for the steps below.
    for (MenuEntry* e : {&Emu.Menu_Video_TVAspect, &Emu.Menu_Video_FullScreen,
                         &Emu.Menu_Video_FullScreen, &Emu.Menu_Video_TVAspect}) {
        e->Click();
        EXPECT_EQ(WindowSize_Client(3), dragged) << e->Caption();
    }
    // Dragged back to the chosen size's own: no longer a size of its own.
    WindowSize_Resized(chosen, false, 3);
    EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());
    // Maximising is recorded like a drag, with a flag beside the size. Both must go when a size is
    // chosen.
    WindowSize_Resized(maximised, true, 3);
    EXPECT_EQ(Emu.ScreenMode.Dragged(), maximised);
    EXPECT_TRUE(Emu.ScreenMode.Maximised());
    EXPECT_EQ(CheckedSize(), 3) << "the chosen size stays checked";
    EXPECT_EQ(ReadSettings(), "[Video]\nsize=3\n");

    // The same size chosen again.
    Emu.Menu_Video_Size3.Click();
    EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());
    EXPECT_FALSE(Emu.ScreenMode.Maximised());
    EXPECT_EQ(WindowSize_Client(3), chosen);
    // Another one.
    WindowSize_Resized(dragged, false, 3);
    Emu.Menu_Video_Size2.Click();
    EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());
    EXPECT_EQ(WindowSize_Client(2), (ClientSize{512, 505}));
    // The next start has the chosen size.
    WindowSize_Resized(dragged, false, 2);
    // Size and file are made to differ before the start, so the 2 must be read from the file. The
    // drag just reported must not survive that start.
    Emu.ScreenMode.SetSize(kOriginalWindow);
    Emu_Load();
    EXPECT_EQ(Emu.ScreenMode.Size(), 2);
    EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());
}

TEST_F(WindowSizeTest, OnlyAnEnlargedWindowTakesADraggedSize) {
    Emu_Load();
    struct Case {
        const char* name;
        int size;
        bool fullScreen;
        int fitted; // what the screen allows
    };
    // Each row breaks one condition for taking a dragged size: an enlarged size is chosen, one
    // fits the screen, and the window is not full screen. In the second row 3 is chosen but the
    // window shown is the original one.
    const Case cases[] = {{"the designed window", kOriginalWindow, false, kOriginalWindow},
                          {"3x on a screen too small for 2x", 3, false, kOriginalWindow},
                          {"full screen", 3, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emu.SizeEntry(c.size)->Click();
        // The entry toggles, so it is clicked only when the state differs from the row's. A click
        // in each round would turn full screen on for the wrong rows.
        if (Emu.ScreenMode.FullScreen() != c.fullScreen) Emu.Menu_Video_FullScreen.Click();
        WindowSize_Resized({1000, 800}, false, c.fitted);
        WindowSize_Resized({1920, 1030}, true, c.fitted);
        EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());
        EXPECT_FALSE(Emu.ScreenMode.Maximised());
    }
}

// Never below Picture 2x's window, which TV Aspect makes wider.
TEST_F(WindowSizeTest, TheLeastWindowIsPicture2x) {
    Emu_Load();
    Emu.Menu_Video_Size3.Click();
    EXPECT_EQ(WindowSize_LeastClient(), (ClientSize{512, 505}));
    // 520 is a width between the two least widths, 512 without TV Aspect and 585 with it. The same
    // drag is thus allowed in one mode and too narrow in the other.
    WindowSize_Resized({520, 505}, false, 3);
    EXPECT_EQ(WindowSize_Client(3), (ClientSize{520, 505}));
    Emu.Menu_Video_TVAspect.Click();
    EXPECT_EQ(WindowSize_LeastClient(), (ClientSize{585, 505}));
    // The least size is applied when the client size is asked for, not when the drag is stored:
    // the wider of 520 and 585 is given, and the stored 520 comes back once TV Aspect is off.
    EXPECT_EQ(WindowSize_Client(3), (ClientSize{585, 505}));
    EXPECT_EQ(Emu.ScreenMode.Dragged(), (ClientSize{520, 505})) << "kept as dragged";
    Emu.Menu_Video_TVAspect.Click();
    EXPECT_EQ(WindowSize_Client(3), (ClientSize{520, 505}));
}

// Nothing of the machine changes when the picture's size does, in the
// middle of a run: the same frames, the same processor, the same picture
// as a run left alone.
TEST_F(WindowSizeTest, SwitchingWhileRunningLeavesTheMachineAlone) {
    // What one run leaves behind. Two runs are compared field by field, so a failure names the
    // part of the machine that differed.
    struct Run {
        uint64_t frames;
        int32_t pc;
        int nmis;
        uint64_t picture;
        bool stopRequest;
    };
    auto run = [&](bool switching) {
        StartedWithIdleProgram();
        Emu_Load();
        // The counter runs on from one run to the next, so only the difference belongs to this
        // run.
        const uint64_t framesBefore = FrameLoop_FramesEnded;
        int bands = 0;
        BandHook() = [&](int) {
            ++bands;
            // Up to band 640 this happens 16 times. That is an even number, so full screen and TV
            // Aspect are off again at the end.
            if (switching && bands % 40 == 0) {
                // Goes round the four entries: band 40 gives 40 / 40 % 4 + 1 = 2, band 80 gives 3,
                // band 120 gives 4 and band 160 gives 1.
                Emu.SizeEntry(bands / 40 % 4 + 1)->Click();
                Emu.Menu_Video_FullScreen.Click();
                Emu.Menu_Video_TVAspect.Click();
            }
            // Counted in bands and not in time, so both runs are asked to stop at the same point
            // of the emulation. Without it the start below would not return.
            if (bands == 20 * 32) StopRequest = kTrue;
        };
        Menu_Emu_Start_Click();
        // The closure holds references to bands and switching, which end with this call, so it
        // must not stay in the hook.
        BandHook() = nullptr;
        // Each pixel is mixed in before the multiplication, so the result depends on the order as
        // well as the values. The unsigned product wraps round, which is well defined.
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x)
                hash = (hash ^ Pant[0].Pixel(x, y)) * 1099511628211ull;
        return Run{FrameLoop_FramesEnded - framesBefore, CPU_PC, Nmis(), hash, StopRequest != 0};
    };
    const Run alone = run(false);
    const Run switched = run(true);
    EXPECT_EQ(switched.frames, alone.frames);
    EXPECT_EQ(switched.pc, alone.pc);
    EXPECT_EQ(switched.nmis, alone.nmis);
    EXPECT_EQ(switched.picture, alone.picture);
    EXPECT_EQ(switched.stopRequest, alone.stopRequest);
    EXPECT_FALSE(Emu.Menu_Emu_Pause.Checked()) << "no pause came of it";
}

// ---- Geometry ------------------------------------------------------------------

TEST(WindowSizeGeometry, PictureWidths) {
    struct Case {
        int height;
        bool tv;
        int width;
    };
    // The width is height x 256 / 240, times 8/7 for TV, rounded to the nearest pixel: 1080 gives
    // 1152, and for TV 1316.57 becomes 1317, while 960 gives 1170.28 and so 1170.
    const Case cases[] = {
        {240, false, 256},  {480, false, 512},  {720, false, 768}, {960, false, 1024},
        {1080, false, 1152}, // 4.5 times
        {240, true, 293},   // 292.57: each pixel 8/7 as wide as tall
        {480, true, 585},   {720, true, 878},   {960, true, 1170}, {1080, true, 1317},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureWidthFor(c.height, c.tv), c.width) << c.height << (c.tv ? " tv" : "");
    EXPECT_EQ(WindowPicture(3, false), (PictureRect{0, 0, 768, 720}));
    EXPECT_EQ(WindowPicture(2, true), (PictureRect{0, 0, 585, 480}));
}

TEST(WindowSizeGeometry, EnlargedWindowsAsChosen) {
    struct Case {
        int size;
        bool tv;
        ClientSize client;
    };
    // The heights are 240 times the size plus 25 for the status line. TV Aspect changes the width
    // alone.
    const Case cases[] = {{2, false, {512, 505}}, {3, false, {768, 745}}, {4, false, {1024, 985}},
                          {2, true, {585, 505}},  {3, true, {878, 745}},  {4, true, {1170, 985}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.tv ? " tv" : ""));
        EXPECT_EQ(EnlargedClient(c.size, c.tv), c.client);
        // Its picture is the whole client area above the status line.
        EXPECT_EQ(EnlargedPicture(c.client, c.tv), WindowPicture(c.size, c.tv));
    }
}

TEST(WindowSizeGeometry, AResizedWindowsPictureIsWholeCentredAndAsLargeAsFits) {
    struct Case {
        const char* window;
        ClientSize client;
        bool tv;
        PictureRect picture;
    };
    // The status line's 25 comes off the height first. At 768 x 744 that leaves 719, one short of
    // 3x, so 2x is taken at x (768 - 512) / 2 = 128 and y (719 - 480) / 2 = 119, halves rounded
    // down. Only below 1x is the scale not whole: 150 lines give a picture 160 wide. With no
    // height left the rectangle is empty.
    const Case cases[] = {
        {"3x a pixel short", {768, 744}, false, {128, 119, 512, 480}},
        {"3x a pixel narrow", {767, 745}, false, {127, 120, 512, 480}},
        {"wider", {1000, 745}, false, {116, 0, 768, 720}},
        {"taller", {768, 1000}, false, {0, 127, 768, 720}},
        {"maximised on 1920 x 1080", {1920, 1030}, false, {448, 22, 1024, 960}},
        {"maximised, tv", {1920, 1030}, true, {375, 22, 1170, 960}},
        {"beyond 4x", {3840, 2100}, false, {896, 77, 2048, 1920}},
        {"narrow for tv", {800, 1000}, true, {107, 247, 585, 480}},
        {"less than 1x", {200, 175}, false, {20, 0, 160, 150}},
        {"the status line alone", {512, 25}, false, {}},
        {"nothing", {0, 0}, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnlargedPicture(c.client, c.tv), c.picture) << c.window;
}

TEST(WindowSizeGeometry, ASizeThatDoesNotFitTakesTheLargestThatDoes) {
    // A window 4 pixels wider and 72 taller than its picture (frame, menu
    // bar, status line), at least 385 wide.
    struct Case {
        const char* screen;
        int wanted;
        bool tv;
        int areaWidth, areaHeight;
        int fitted;
    };
    // 4x needs 1024 + 4 = 1028 by 960 + 72 = 1032, and one pixel less either way gives 3x. At 1366
    // x 768 the height decides: 3x needs 792, 2x only 552. The size wanted is an upper limit, so 3
    // stays 3 where 4x would fit.
    const Case cases[] = {
        {"1920 x 1080", 4, false, 1920, 1080, 4},
        {"1920 x 1080", 3, false, 1920, 1080, 3},
        {"1920 x 1080 tv", 4, true, 1920, 1080, 4},
        {"exactly 4x", 4, false, 1028, 1032, 4},
        {"a pixel short", 4, false, 1028, 1031, 3},
        {"a pixel narrow", 4, false, 1027, 1032, 3},
        {"1366 x 768", 4, false, 1366, 768, 2},
        {"800 x 600", 3, false, 800, 600, 2},
        {"narrow for tv", 4, true, 1000, 1080, 3},
        {"640 x 480", 2, false, 640, 480, kOriginalWindow},
        {"original asked", kOriginalWindow, false, 1920, 1080, kOriginalWindow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittingSize(c.wanted, c.tv, c.areaWidth, c.areaHeight, 4, 72, 385), c.fitted)
            << c.screen;
}

TEST(WindowSizeGeometry, FullScreenPictureIsCentredWholeAndAsLargeAsAllowed) {
    // The whole screen is available here, with no status line taken off: 4x on 1080 lines sits at
    // y (1080 - 960) / 2 = 60.
    struct Case {
        const char* screen;
        int width, height;
        bool fill, tv;
        PictureRect picture;
    };
    // Without fill the scale is a whole number and may pass 4, as 9x does on 2160 lines. With fill
    // the picture grows until one side touches: on the portrait screen 1080 wide gives 1012.5
    // lines, rounded to 1013, at y 453. For TV at 768 wide, 3x would need 878, so 2x is used, and
    // fill gives 768 x 630.
    const Case cases[] = {
        {"1920 x 1080", 1920, 1080, false, false, {448, 60, 1024, 960}},
        {"1920 x 1080 tv", 1920, 1080, false, true, {375, 60, 1170, 960}},
        {"1920 x 1080 fill", 1920, 1080, true, false, {384, 0, 1152, 1080}},
        {"1920 x 1080 fill tv", 1920, 1080, true, true, {301, 0, 1317, 1080}},
        {"3840 x 2160", 3840, 2160, false, false, {768, 0, 2304, 2160}},
        {"1366 x 768", 1366, 768, false, false, {299, 24, 768, 720}},
        {"portrait", 1080, 1920, false, false, {28, 480, 1024, 960}},
        {"portrait fill", 1080, 1920, true, false, {0, 453, 1080, 1013}},
        // Taller than wide, and 3x exactly as wide as the screen.
        {"768 x 1024", 768, 1024, false, false, {0, 152, 768, 720}},
        {"768 x 1024 tv", 768, 1024, false, true, {91, 272, 585, 480}},
        {"768 x 1024 fill", 768, 1024, true, false, {0, 152, 768, 720}},
        {"768 x 1024 fill tv", 768, 1024, true, true, {0, 197, 768, 630}},
        {"smaller than the picture", 200, 150, false, false, {20, 0, 160, 150}},
        {"narrow for tv", 1000, 1080, false, true, {61, 180, 878, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FullScreenPicture(c.width, c.height, c.fill, c.tv), c.picture) << c.screen;
}

} // namespace
