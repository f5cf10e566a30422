// The real main window at the picture sizes, in full screen and with the TV
// aspect, on a 1920 x 1080 screen. CTest runs this program once at each
// desktop scale (QT_SCALE_FACTOR 1, 1.25, 1.5 and 2): whatever the scale,
// every screen pixel of the picture shows the colour of the picture pixel
// under it, never a blend, and with a whole number of screen pixels per
// picture pixel each one is a uniform block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <memory>

#include "frontend/frameloop.h"
#include "frontend/helpwindows.h"
#include "frontend/mainwindow.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "frontend/video/note.h"
#include "frontend/video/window_size.h"
#include "qt/mainwindow_view.h"
#include "qt/qt_backend.h"
#include "qt/screen_view.h"
#include "qt/views.h"
#include "settings/ini.h"
#include "tests/common/qt_runtime.h"

void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << " x " << r.height() << " at (" << r.x() << ", " << r.y() << ")";
}
void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
std::ostream& operator<<(std::ostream& os, const QRect& r) {
    PrintTo(r, &os);
    return os;
}
std::ostream& operator<<(std::ostream& os, const QPoint& p) {
    PrintTo(p, &os);
    return os;
}

namespace {

const char* const kSprites = QUILLARO_BINARY_DIR "/tests/roms/sprites.nes";

// One application for the process, on an offscreen screen of 1920 x 1080
// device pixels; the scale comes from the environment.
void EnsureApp() {
    static QApplication* app = [] {
        static QTemporaryDir dir;
        const QString config = dir.path() + "/screen.json";
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1920,
                "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        }
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        UseTestRuntimeFolder();
        static int argc = 1;
        static char name[] = "qt_window_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

class WindowSizeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(folder.isValid());
        backend = std::make_unique<QtBackend>();
        backend->SetProgramFolder(folder.path().toStdString());
        SetBackend(backend.get());
        RegisterAllWindowViews(*backend);
        Emu.Load = Emu_Load;
        backend->Show(Emu);
        window = static_cast<MainWindowView*>(backend->WidgetOf(Emu));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        screen = window->findChild<ScreenView*>("screen");
        ASSERT_NE(screen, nullptr);
        // A picture whose neighbouring pixels all differ, so that a blend
        // of two shows as a colour of neither.
        Emu_SetupDisplay();
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x)
                Pant[0].SetPixel(x, y, RGB(x, y, (x * 7 + y * 13) & 0xff));
        PumpEvents();
    }
    void TearDown() override {
        FrameLoop_SetBandObserver(nullptr);
        SetBackend(nullptr);
        backend.reset();
    }

    static double Scale() { return qApp->devicePixelRatio(); }
    QRect Available() const { return window->screen()->availableGeometry(); }

    // The screen widget as it paints itself, in device pixels. It is opaque:
    // the window system keeps whatever was on the screen where it paints
    // nothing, so the shot starts in a colour that the picture does not
    // have (no picture pixel is white) and a pixel left unpainted shows.
    // A grab would start from memory left as it was, black or not.
    QImage Shot() {
        PumpEvents();
        QImage shot = Canvas(kUnpainted);
        screen->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot;
    }
    static constexpr QRgb kUnpainted = 0xffffffff;
    // An image of the screen widget's size in device pixels, filled with `colour`.
    QImage Canvas(QRgb colour) const {
        const qreal dpr = screen->devicePixelRatioF();
        QImage canvas(screen->size() * dpr, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(dpr);
        canvas.fill(colour);
        return canvas;
    }

    // Checks that `logical` (in the screen widget) shows the top-left
    // sw x sh pixels of Pant[0]: each device pixel has the colour of a
    // picture pixel that it overlaps. With a whole number of device pixels
    // per picture pixel exactly one overlaps, so each is a uniform block of
    // that size. Black all round `logical` up to `blackTo`.
    void ExpectPicture(const QImage& shot, const QRect& logical, int sw = kPictureWidth,
                       int sh = kPictureHeight, const QRect& blackTo = {}) {
        const double dpr = shot.devicePixelRatio();
        const int x0 = static_cast<int>(std::lround(logical.x() * dpr));
        const int y0 = static_cast<int>(std::lround(logical.y() * dpr));
        const int dw = static_cast<int>(std::lround(logical.width() * dpr));
        const int dh = static_cast<int>(std::lround(logical.height() * dpr));
        ASSERT_LE(x0 + dw, shot.width());
        ASSERT_LE(y0 + dh, shot.height());
        int wrong = 0;
        for (int y = 0; y < dh; ++y) {
            const int rowFirst = y * sh / dh, rowLast = ((y + 1) * sh - 1) / dh;
            for (int x = 0; x < dw; ++x) {
                const int colFirst = x * sw / dw, colLast = ((x + 1) * sw - 1) / dw;
                const QRgb p = shot.pixel(x0 + x, y0 + y);
                const uint32_t got = RGB(qRed(p), qGreen(p), qBlue(p));
                bool found = false;
                for (int r = rowFirst; r <= rowLast && !found; ++r)
                    for (int c = colFirst; c <= colLast && !found; ++c)
                        found = Pant[0].Pixel(c, r) == got;
                if (!found && wrong++ == 0) {
                    ADD_FAILURE() << "device pixel (" << x << ", " << y << ") of the picture is 0x"
                                  << std::hex << got << ", not the colour of picture pixel ("
                                  << std::dec << colFirst << ", " << rowFirst << ") = 0x"
                                  << std::hex << Pant[0].Pixel(colFirst, rowFirst) << std::dec;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << dw << " x " << dh << " device pixels at scale " << dpr;
        if (blackTo.isEmpty()) return;
        const QRect inside(x0, y0, dw, dh);
        const QRect all(static_cast<int>(std::lround(blackTo.x() * dpr)),
                        static_cast<int>(std::lround(blackTo.y() * dpr)),
                        static_cast<int>(std::lround(blackTo.width() * dpr)),
                        static_cast<int>(std::lround(blackTo.height() * dpr)));
        int lit = 0;
        QPoint firstLit;
        for (int y = all.top(); y <= all.bottom(); ++y) {
            for (int x = all.left(); x <= all.right(); ++x) {
                if (!inside.contains(x, y) && (shot.pixel(x, y) & 0xffffff) != 0 && lit++ == 0)
                    firstLit = QPoint(x, y);
            }
        }
        EXPECT_EQ(lit, 0) << "pixels not black around the picture " << inside
                          << ", the first at " << firstLit;
    }

    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, mods);
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, mods);
    }
    // Lets the window system's answers (the state change, the resize) arrive.
    void Settle() {
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(10);
            PumpEvents();
        }
    }

    QTemporaryDir folder;
    std::unique_ptr<QtBackend> backend;
    MainWindowView* window = nullptr;
    ScreenView* screen = nullptr;
};

TEST_F(WindowSizeTest, TheOriginalWindowKeepsItsDesignAndItsPixelsCrisp) {
    EXPECT_EQ(window->ShownSize(), kOriginalWindow);
    EXPECT_EQ(window->centralWidget()->size(), QSize(385, 312));
    EXPECT_EQ(screen->geometry(), QRect(56, 32, 272, 232));
    EXPECT_EQ(screen->contentsRect(), QRect(2, 2, 268, 228));
    // 256 x 228 of the picture show, black beside them.
    const QImage shot = Shot();
    EXPECT_EQ(shot.size(), QSize(272, 232) * Scale());
    ExpectPicture(shot, QRect(2, 2, 256, 228), 256, 228, QRect(2, 2, 268, 228));
}

TEST_F(WindowSizeTest, EachSizeShowsTheWholePictureAndTheStatusLineUnderIt) {
    const QRect before = window->frameGeometry();
    for (int size = 2; size <= kLargestPictureSize; ++size) {
        SCOPED_TRACE(size);
        Emu.SizeEntry(size)->Click();
        Settle();
        const int shown = window->ShownSize();
        // At scale 1 every size fits 1920 x 1080; on the smaller desktop of
        // a larger scale, the largest that fits.
        if (Scale() == 1.0) {
            EXPECT_EQ(shown, size);
        }
        EXPECT_LE(shown, size);
        EXPECT_TRUE(Available().contains(window->frameGeometry()))
            << "the window leaves the screen";
        if (shown == kOriginalWindow) {
            EXPECT_EQ(window->centralWidget()->size(), QSize(385, 312));
            continue;
        }
        if (size > 2 && shown < size) {
            // The next size up would not have fitted.
            const int extra = window->frameGeometry().height() - 240 * shown;
            EXPECT_GT(240 * (shown + 1) + extra, Available().height());
        }
        const QRect picture(0, 0, 256 * shown, 240 * shown);
        EXPECT_EQ(window->centralWidget()->size(), QSize(picture.width(), picture.height() + 25));
        EXPECT_EQ(screen->geometry(), picture);
        EXPECT_EQ(screen->contentsRect(), picture) << "no border";
        // All 240 lines, each picture pixel a block of shown x shown.
        ExpectPicture(Shot(), picture);
        // The status line: the design's labels, at the bottom.
        auto* label1 = window->findChild<QLabel*>("label1");
        auto* lblfrmskp = window->findChild<QLabel*>("lblfrmskp");
        EXPECT_EQ(label1->geometry(), QRect(0, picture.height(), 73, 25));
        EXPECT_EQ(lblfrmskp->geometry(), QRect(72, picture.height(), 17, 25));
        EXPECT_TRUE(label1->isVisible());
        EXPECT_EQ(window->findChild<QLabel*>("imgstop")->geometry().top(), picture.height() + 3);
        // The save-state note keeps to the picture's top-left corner.
        EXPECT_EQ(window->findChild<QWidget*>("lblnote")->pos(), QPoint(2, 2));
    }
    // Back to the designed window.
    Emu.Menu_Video_SizeOriginal.Click();
    Settle();
    EXPECT_EQ(window->ShownSize(), kOriginalWindow);
    EXPECT_EQ(window->centralWidget()->size(), QSize(385, 312));
    EXPECT_EQ(screen->geometry(), QRect(56, 32, 272, 232));
    EXPECT_EQ(screen->contentsRect(), QRect(2, 2, 268, 228));
    EXPECT_EQ(window->findChild<QLabel*>("label1")->geometry(), QRect(0, 288, 73, 25));
    EXPECT_EQ(window->findChild<QWidget*>("lblnote")->geometry(), QRect(60, 36, 104, 16));
    EXPECT_EQ(window->frameGeometry().size(), before.size());
    ExpectPicture(Shot(), QRect(2, 2, 256, 228), 256, 228, QRect(2, 2, 268, 228));
}

TEST_F(WindowSizeTest, TVAspectDrawsEachPixelEightSeventhsAsWide) {
    Emu.Menu_Video_Size2.Click();
    Emu.Menu_Video_TVAspect.Click();
    Settle();
    if (window->ShownSize() != 2) GTEST_SKIP() << "no room for 2x on this desktop";
    const QRect picture(0, 0, 585, 480);
    EXPECT_EQ(window->centralWidget()->size(), QSize(585, 505));
    EXPECT_EQ(screen->geometry(), picture);
    const QImage shot = Shot();
    ExpectPicture(shot, picture);
    // Nearest neighbour: the widths of the picture's columns on one line
    // are all 2 or 3 device pixels at scale 1 and add up to the whole.
    if (Scale() == 1.0) {
        int x = 0, columns = 0;
        while (x < picture.width()) {
            int run = 1;
            while (x + run < picture.width() && shot.pixel(x + run, 0) == shot.pixel(x, 0))
                ++run;
            EXPECT_TRUE(run == 2 || run == 3) << "column " << columns << " is " << run << " wide";
            x += run;
            ++columns;
        }
        EXPECT_EQ(columns, 256);
    }
    // Off again: square pixels.
    Emu.Menu_Video_TVAspect.Click();
    Settle();
    EXPECT_EQ(screen->geometry(), QRect(0, 0, 512, 480));
}

TEST_F(WindowSizeTest, FullScreenCentresTheWholePictureOnBlackAndComesBack) {
    Emu.Menu_Video_Size2.Click();
    Settle();
    const QRect inner = window->geometry();
    struct Way {
        const char* name;
        std::function<void()> enter, leave;
    };
    const Way ways[] = {
        {"F11", [&] { Press(Qt::Key_F11); }, [&] { Press(Qt::Key_F11); }},
        {"Alt+Enter", [&] { Press(Qt::Key_Return, Qt::AltModifier); },
         [&] { Press(Qt::Key_Return, Qt::AltModifier); }},
        {"the entry, then Escape", [&] { Emu.Menu_Video_FullScreen.Click(); },
         [&] { Press(Qt::Key_Escape); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.enter();
        Settle();
        ASSERT_TRUE(Emu.ScreenMode.FullScreen());
        EXPECT_TRUE(Emu.Menu_Video_FullScreen.Checked());
        EXPECT_TRUE(window->isFullScreen());
        EXPECT_FALSE(window->menuBar()->isVisible());
        const QSize full = window->screen()->geometry().size();
        EXPECT_EQ(window->size(), full);
        EXPECT_EQ(screen->geometry(), QRect(QPoint(0, 0), full));
        // The status line is out of sight, below the screen's edge.
        EXPECT_GE(window->findChild<QLabel*>("label1")->geometry().top(), full.height());
        const PictureRect r = FullScreenPicture(full.width(), full.height(), false, false);
        const QRect picture(r.x, r.y, r.width, r.height);
        EXPECT_EQ(screen->PictureRect(), picture);
        EXPECT_EQ(picture.height() % 240, 0) << "a whole number of pixels per line";
        ExpectPicture(Shot(), picture, 256, 240, QRect(QPoint(0, 0), full));

        way.leave();
        Settle();
        EXPECT_FALSE(Emu.ScreenMode.FullScreen());
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_TRUE(window->menuBar()->isVisible());
        EXPECT_EQ(window->geometry(), inner) << "the window comes back where it was";
        EXPECT_EQ(window->ShownSize(), 2);
        EXPECT_EQ(window->findChild<QLabel*>("label1")->geometry(), QRect(0, 480, 73, 25));
    }
}

TEST_F(WindowSizeTest, FillScreenAndTVAspectInFullScreen) {
    Emu.Menu_Video_FullScreen.Click();
    Settle();
    const QSize full = window->screen()->geometry().size();
    struct Case {
        bool fill, tv;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.fill ? "fill" : "") + (c.tv ? " tv" : ""));
        if (Emu.ScreenMode.FillScreen() != c.fill) Emu.Menu_Video_FillScreen.Click();
        if (Emu.ScreenMode.TVAspect() != c.tv) Emu.Menu_Video_TVAspect.Click();
        Settle();
        const PictureRect r = FullScreenPicture(full.width(), full.height(), c.fill, c.tv);
        const QRect picture(r.x, r.y, r.width, r.height);
        EXPECT_EQ(screen->PictureRect(), picture);
        if (c.fill) {
            EXPECT_EQ(picture.height(), full.height());
        }
        ExpectPicture(Shot(), picture, 256, 240, QRect(QPoint(0, 0), full));
    }
    Press(Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(window->isFullScreen());
}

// The screen paints the black around its picture when the picture changes
// place, and after that only the picture: a pixel it leaves out keeps what
// the screen showed before, for good. At a fractional scale a picture's
// edge falls between device pixels (at 1.25, Fill Screen with the TV aspect
// ends a quarter of a pixel past one), and the black must still meet it.
// One run goes from picture to picture, every way between the four, on the
// same pixels, as the window system keeps them.
TEST_F(WindowSizeTest, EachPictureInTurnLeavesNothingOfTheOneBefore) {
    Emu.Menu_Video_FullScreen.Click();
    Settle();
    const QRect all(QPoint(0, 0), window->screen()->geometry().size());
    ASSERT_EQ(screen->geometry(), all);
    // Before: a picture as wide as the screen, in a colour the test
    // picture does not have.
    QImage shown = Canvas(kUnpainted);
    struct Mode {
        const char* name;
        bool fill, tv;
    };
    const Mode modes[] = {{"whole scale", false, false},
                          {"whole scale tv", false, true},
                          {"fill", true, false},
                          {"fill tv", true, true}};
    // Each of the twelve changes between two of them once.
    for (const int m : {3, 0, 1, 0, 2, 0, 3, 1, 2, 1, 3, 2, 3, 0}) {
        SCOPED_TRACE(modes[m].name);
        if (Emu.ScreenMode.FillScreen() != modes[m].fill) Emu.Menu_Video_FillScreen.Click();
        if (Emu.ScreenMode.TVAspect() != modes[m].tv) Emu.Menu_Video_TVAspect.Click();
        Settle();
        screen->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const PictureRect r = FullScreenPicture(all.width(), all.height(), modes[m].fill, modes[m].tv);
        const QRect picture(r.x, r.y, r.width, r.height);
        ASSERT_EQ(screen->PictureRect(), picture);
        ExpectPicture(shown, picture, 256, 240, all);
        // A frame repaints the picture alone (the region lands where it is).
        screen->render(&shown, picture.topLeft(), QRegion(picture), QWidget::DrawChildren);
        ExpectPicture(shown, picture, 256, 240, all);
    }
    Press(Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(window->isFullScreen());
}

TEST_F(WindowSizeTest, ThePointerHidesInFullScreenUntilTheMouseMoves) {
    window->SetPointerHideDelay(30);
    Emu.Menu_Video_FullScreen.Click();
    Settle();
    QTest::qWait(60);
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(window->windowHandle(), QPoint(100, 100));
    PumpEvents();
    EXPECT_NE(window->cursor().shape(), Qt::BlankCursor);
    QTest::qWait(60);
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
    Press(Qt::Key_Escape);
    Settle();
    EXPECT_NE(window->cursor().shape(), Qt::BlankCursor) << "back in the window";
    QTest::qWait(60);
    EXPECT_NE(window->cursor().shape(), Qt::BlankCursor) << "a window never hides it";
}

TEST_F(WindowSizeTest, AModalWindowFromFullScreenIsAboveItAndWorks) {
    Emu.Menu_Video_FullScreen.Click();
    Settle();
    // About, opened by its key while in full screen, and closed by its button.
    bool checked = false;
    QTimer::singleShot(0, window, [&] {
        QWidget* about = backend->WidgetOf(AcercaDe);
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        ASSERT_NE(about->windowHandle(), nullptr);
        EXPECT_EQ(about->windowHandle()->transientParent(), window->windowHandle());
        EXPECT_TRUE(window->isFullScreen());
        checked = true;
        backend->Hide(AcercaDe);
    });
    Press(Qt::Key_F1);
    EXPECT_TRUE(checked) << "About did not come up";
    EXPECT_TRUE(window->isFullScreen()) << "still in full screen";
    // A message box belongs to the main window too.
    bool boxChecked = false;
    backend->onMessageBox = [&](QMessageBox& box) {
        EXPECT_EQ(box.parentWidget(), window);
        boxChecked = true;
        QTimer::singleShot(0, &box, &QMessageBox::accept);
    };
    Emu.Menu_Emu_Start.SetEnabled(true);
    Emu.Menu_Emu_Start.Click(); // no cartridge: its message
    EXPECT_TRUE(boxChecked);
    // Out of full screen, About is a window of its own again.
    Press(Qt::Key_Escape);
    Settle();
    QTimer::singleShot(0, window, [&] {
        QWidget* about = backend->WidgetOf(AcercaDe);
        EXPECT_EQ(about->windowHandle()->transientParent(), nullptr);
        backend->Hide(AcercaDe);
    });
    Press(Qt::Key_F1);
}

// The note lies over the picture's top-left corner at every size and in full
// screen, where menus, title and status line are hidden: it is drawn above
// the picture, as wide as its text allows and never past the picture.
TEST_F(WindowSizeTest, TheNoteShowsOverThePictureAtEverySizeAndInFullScreen) {
    // A blue picture: the note's black and green can only be the note.
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            Pant[0].SetPixel(x, y, RGB(0, 0, 255));
    auto* note = window->findChild<NoteView*>("lblnote");
    ASSERT_NE(note, nullptr);
    struct Mode {
        const char* name;
        MenuEntry& entry;
    };
    const Mode modes[] = {{"the designed window", Emu.Menu_Video_SizeOriginal},
                          {"2x", Emu.Menu_Video_Size2},
                          {"3x", Emu.Menu_Video_Size3},
                          {"4x", Emu.Menu_Video_Size4},
                          {"full screen", Emu.Menu_Video_FullScreen}};
    const QString longName = "Saved " + QString(80, 'N') + "-20261225-153012.png";
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        mode.entry.Click();
        Settle();
        ASSERT_EQ(window->isFullScreen(), Emu.ScreenMode.FullScreen());
        const QRect picture = (window->ShownSize() == kOriginalWindow ? screen->contentsRect()
                                                                      : screen->PictureRect())
                                  .translated(screen->pos());
        for (const QString& text : {QString("State 3 saved"), longName}) {
            SCOPED_TRACE(text.toStdString());
            Note_Show(text.toStdString());
            PumpEvents();
            ASSERT_TRUE(note->isVisible());
            EXPECT_EQ(note->Text(), text);
            EXPECT_EQ(note->geometry().topLeft(), picture.topLeft() + QPoint(2, 2));
            EXPECT_EQ(note->height(), NoteView::kHeight);
            EXPECT_TRUE(picture.contains(note->geometry())) << note->geometry();
            const int advance = note->fontMetrics().horizontalAdvance(text);
            if (text.size() < 20)
                EXPECT_EQ(note->width(), NoteView::kWidth) << "the state note keeps its size";
            else
                EXPECT_GE(note->width(), std::min(advance + 6, picture.width() - 4))
                    << "wide enough for the text, or for the picture";

            // Drawn above the picture: black with green text where it lies.
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const double dpr = shot.devicePixelRatio();
            const QRect place(note->mapTo(window, QPoint(0, 0)), note->size());
            int black = 0, green = 0, other = 0;
            for (int y = std::lround(place.top() * dpr); y < std::lround((place.bottom() + 1) * dpr); ++y)
                for (int x = std::lround(place.left() * dpr); x < std::lround((place.right() + 1) * dpr); ++x) {
                    const QRgb p = shot.pixel(x, y);
                    if (qRed(p) > 64 || qBlue(p) > 64)
                        ++other;
                    else if (qGreen(p) == 0)
                        ++black;
                    else if (qGreen(p) > 160)
                        ++green;
                }
            EXPECT_GT(black, 0);
            EXPECT_GT(green, 0) << "no text drawn";
            EXPECT_EQ(other, 0) << "the picture shows through the note";
        }
        Note_Hide();
        PumpEvents();
        EXPECT_FALSE(note->isVisible());
    }
    Press(Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(window->isFullScreen());
    Emu.Menu_Video_SizeOriginal.Click();
    Settle();
}

// ---- An enlarged window that the user resizes ---------------------------------------

// The designed window keeps its fixed size and offers no maximise button;
// an enlarged one may grow without end and shrink down to Picture 2x's.
TEST_F(WindowSizeTest, OnlyAnEnlargedWindowMayBeResizedAndMaximised) {
    auto fixed = [&] {
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
    };
    fixed();
    for (int size = 2; size <= kLargestPictureSize; ++size) {
        SCOPED_TRACE(size);
        Emu.SizeEntry(size)->Click();
        Settle();
        if (window->ShownSize() == kOriginalWindow) { // no room for 2x at this scale
            fixed();
            continue;
        }
        EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(window->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(512, 505));
        EXPECT_EQ(window->minimumSize().width(), 512);
        EXPECT_EQ(window->centralWidget()->size(),
                  QSize(256 * window->ShownSize(), 240 * window->ShownSize() + 25))
            << "the chosen size's window";
    }
    Emu.Menu_Video_SizeOriginal.Click();
    Settle();
    fixed();
    EXPECT_EQ(window->centralWidget()->size(), QSize(385, 312));
}

// The client area's size the window has once resized to `client`.
void ResizeClient(QMainWindow* window, const QSize& client) {
    window->resize(client + (window->size() - window->centralWidget()->size()));
}

TEST_F(WindowSizeTest, AResizedWindowShowsTheLargestWholePictureCentredOnBlack) {
    Emu.Menu_Video_Size2.Click();
    Settle();
    if (window->ShownSize() != 2) GTEST_SKIP() << "no room for 2x on this desktop";
    const QSize room = Available().size() - (window->frameGeometry().size() -
                                             window->centralWidget()->size());
    struct Case {
        const char* name;
        QSize client;
        bool tv;
    };
    const Case cases[] = {
        {"wider", {700, 505}, false},        {"taller", {512, 640}, false},
        {"both", {900, 650}, false},         {"tv", {900, 650}, true},
        {"3x a pixel short", {768, 744}, false}, {"3x", {768, 745}, false},
        {"3x tv, wider", {1000, 745}, true}, {"4x", {1024, 985}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.client.width() > room.width() || c.client.height() > room.height()) continue;
        if (Emu.ScreenMode.TVAspect() != c.tv) Emu.Menu_Video_TVAspect.Click();
        ResizeClient(window, c.client);
        Settle();
        ASSERT_EQ(window->centralWidget()->size(), c.client);
        const QRect area(0, 0, c.client.width(), c.client.height() - 25);
        const PictureRect r = EnlargedPicture({c.client.width(), c.client.height()}, c.tv);
        const QRect picture(r.x, r.y, r.width, r.height);
        EXPECT_EQ(picture.height() % 240, 0);
        EXPECT_EQ(window->ShownSize(), picture.height() / 240);
        EXPECT_EQ(screen->geometry(), area);
        EXPECT_EQ(screen->PictureRect(), picture);
        ExpectPicture(Shot(), picture, 256, 240, area);
        // The status line along the bottom, the note at the picture's corner.
        EXPECT_EQ(window->findChild<QLabel*>("label1")->geometry(), QRect(0, area.height(), 73, 25));
        EXPECT_EQ(window->findChild<QLabel*>("Label5")->geometry().right(), c.client.width() - 1);
        EXPECT_EQ(window->findChild<QWidget*>("lblnote")->pos(), picture.topLeft() + QPoint(2, 2));
        EXPECT_EQ(Emu.ScreenMode.Dragged(), (ClientSize{c.client.width(), c.client.height()}));
    }
    if (Emu.ScreenMode.TVAspect()) Emu.Menu_Video_TVAspect.Click();
    EXPECT_EQ(Ini_Read("Video", "size"), "2") << "a dragged size is not written";
    // Chosen again: the chosen size's window.
    Emu.Menu_Video_Size2.Click();
    Settle();
    EXPECT_EQ(window->centralWidget()->size(), QSize(512, 505));
    EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());
    EXPECT_EQ(screen->PictureRect(), QRect(0, 0, 512, 480));
}

// Full screen and TV Aspect leave a dragged window as it was dragged.
TEST_F(WindowSizeTest, ADraggedWindowKeepsItsSizeThroughFullScreenAndTVAspect) {
    Emu.Menu_Video_Size2.Click();
    Settle();
    if (window->ShownSize() != 2) GTEST_SKIP() << "no room for 2x on this desktop";
    const QSize client(700, 600);
    ResizeClient(window, client);
    Settle();
    ASSERT_EQ(window->centralWidget()->size(), client);
    const QRect dragged = window->geometry();
    Press(Qt::Key_F11);
    Settle();
    ASSERT_TRUE(window->isFullScreen());
    Press(Qt::Key_F11);
    Settle();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(window->geometry(), dragged) << "back in its place at its size";
    EXPECT_EQ(window->centralWidget()->size(), client);
    EXPECT_EQ(screen->PictureRect(), QRect(94, 47, 512, 480));
    Emu.Menu_Video_TVAspect.Click();
    Settle();
    EXPECT_EQ(window->centralWidget()->size(), client);
    EXPECT_EQ(screen->PictureRect(), QRect(57, 47, 585, 480));
    ExpectPicture(Shot(), screen->PictureRect(), 256, 240, QRect(0, 0, 700, 575));
    Emu.Menu_Video_TVAspect.Click();
    Settle();
    EXPECT_EQ(window->centralWidget()->size(), client);
}

TEST_F(WindowSizeTest, AMaximisedWindowComesBackMaximisedFromFullScreenAndNormalForASize) {
    Emu.Menu_Video_Size2.Click();
    Settle();
    if (window->ShownSize() != 2) GTEST_SKIP() << "no room for 2x on this desktop";
    const QRect normal = window->geometry();
    // As the window manager maximises it: the widget hears of it afterwards.
    window->windowHandle()->showMaximized();
    Settle();
    ASSERT_TRUE(window->isMaximized());
    EXPECT_TRUE(Emu.ScreenMode.Maximised());
    const QSize client = window->centralWidget()->size();
    EXPECT_GT(client.width(), 512);
    EXPECT_GT(client.height(), 505);
    const PictureRect r = EnlargedPicture({client.width(), client.height()}, false);
    const QRect picture(r.x, r.y, r.width, r.height);
    EXPECT_EQ(screen->PictureRect(), picture);
    ExpectPicture(Shot(), picture, 256, 240, QRect(0, 0, client.width(), client.height() - 25));

    Press(Qt::Key_F11);
    Settle();
    ASSERT_TRUE(window->isFullScreen());
    Press(Qt::Key_F11);
    Settle();
    EXPECT_TRUE(window->isMaximized()) << "maximised again";
    EXPECT_EQ(window->centralWidget()->size(), client);
    EXPECT_EQ(screen->PictureRect(), picture);

    // A size chosen: the window has that size again, where it was.
    Emu.Menu_Video_Size2.Click();
    Settle();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(Emu.ScreenMode.Maximised());
    EXPECT_EQ(window->geometry(), normal);
    EXPECT_EQ(window->centralWidget()->size(), QSize(512, 505));
}

// The size the settings chose, at start-up: the window comes up with it, not
// at the least size, which is what the designed window's size gave it before.
class StartedEnlargedTest : public WindowSizeTest {
  protected:
    void SetUp() override {
        QFile ini(folder.path() + "/quillaro.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Video]\nsize=3\n");
        ini.close();
        WindowSizeTest::SetUp();
    }
};

TEST_F(StartedEnlargedTest, TheWindowOpensAtTheSizeTheSettingsChose) {
    Settle();
    EXPECT_EQ(Emu.ScreenMode.Size(), 3);
    const int shown = window->ShownSize();
    if (shown == kOriginalWindow) GTEST_SKIP() << "no room for 2x on this desktop";
    if (Scale() <= 1.25) {
        EXPECT_EQ(shown, 3);
    }
    EXPECT_EQ(window->centralWidget()->size(), QSize(256 * shown, 240 * shown + 25));
    EXPECT_TRUE(Emu.ScreenMode.Dragged().Empty());
    EXPECT_TRUE(Available().contains(window->frameGeometry()));
}

// While a cartridge runs, a new size shows at once with the picture the
// machine draws, and the machine goes on.
QImage shotWhileRunning;
int framesShown = 0;
MainWindowView* runningWindow = nullptr;
QRect pictureWhileRunning;
std::vector<uint32_t> drawnWhileRunning;

void SwitchWhileRunning(int scanLine) {
    if (scanLine != 16) return;
    ++framesShown;
    if (framesShown == 10) Emu.Menu_Video_Size3.Click();
    if (framesShown == 12) {
        PumpEvents();
        auto* screen = runningWindow->findChild<ScreenView*>("screen");
        shotWhileRunning = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
        pictureWhileRunning = screen->PictureRect();
        StopRequest = kTrue;
    }
}

TEST_F(WindowSizeTest, ASizeChosenWhileACartridgeRunsShowsAtOnce) {
    if (!QFile::exists(kSprites)) GTEST_SKIP() << "the cartridge is not built: " << kSprites;
    framesShown = 0;
    runningWindow = window;
    FrameLoop_SetBandObserver(SwitchWhileRunning);
    Emu_OpenFile(kSprites);
    FrameLoop_SetBandObserver(nullptr);
    ASSERT_EQ(framesShown, 12);
    EXPECT_EQ(Emu.ScreenMode.Size(), 3);
    ASSERT_FALSE(pictureWhileRunning.isEmpty());
    EXPECT_EQ(pictureWhileRunning.height(), 240 * window->ShownSize());
    ExpectPicture(shotWhileRunning, pictureWhileRunning);
}

} // namespace
