// A whole session on the real main window: start-up, Load ROM through the
// browser, frames shown, Pause, Quit.
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <functional>
#include <set>

#include "frontend/frameloop.h"
#include "frontend/openrom.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "main_fixture.h"
#include "qt/screen_view.h"

namespace {

const char* const kDemo = QUILLARO_BINARY_DIR "/tests/roms/demo.nes";

int bands = 0;
int shownFrames = 0;
int stopAfterFrames = 0;
QAction* stopWith = nullptr;

void CountBands(int scanLine) {
    ++bands;
    if (scanLine == 8 && ++shownFrames == stopAfterFrames && stopWith) {
        // As if the user chose the entry now: it runs in the next pump.
        QTimer::singleShot(0, stopWith, &QAction::trigger);
    }
}

// FNV-1a over the picture as packed colours, row by row.
uint64_t Hash(const std::vector<uint32_t>& pixels) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t p : pixels) {
        for (int i = 0; i < 4; ++i) {
            h ^= (p >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

class SessionTest : public MainWindowTest {
  protected:
    void SetUp() override {
        if (!QFile::exists(kDemo)) GTEST_SKIP() << "the demo cartridge is not built: " << kDemo;
        // The program's folder: the demo in roms/, the browser set to open there.
        TestApp();
        ASSERT_TRUE(folder.isValid());
        roms = folder.path().toStdString() + "/roms";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(roms)));
        ASSERT_TRUE(QFile::copy(kDemo, QString::fromStdString(roms + "/demo.nes")));
        std::ofstream(folder.path().toStdString() + "/quillaro.ini")
            << "[General]\nlastdir=" << roms << "\nFrameskip=0\n[Video]\ndoubleb=1\n";
        MainWindowTest::SetUp();
        FrameLoop_SetBandObserver(CountBands);
    }
    void TearDown() override {
        FrameLoop_SetBandObserver(nullptr);
        MainWindowTest::TearDown();
    }

    // Plays the user's part in the browser once it is up: click the demo,
    // then the open button. Gives up (closing the browser) if it never comes.
    void PickDemoInTheBrowser() {
        auto* poll = new QTimer(window);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, tries = 0]() mutable {
            QWidget* browser = backend->WidgetOf(OpenROM);
            if (!browser || !browser->isVisible() || !OpenROM.Visible) {
                if (++tries < 400) return;
                ADD_FAILURE() << "the ROM browser did not come up";
            } else {
                ClickDemoAndOpen(browser);
            }
            poll->deleteLater();
            poll->stop();
            if (OpenROM.Visible) backend->Hide(OpenROM);
        });
        poll->start();
    }
    void ClickDemoAndOpen(QWidget* browser) {
        auto* files = browser->findChild<QListWidget*>("Archivos");
        ASSERT_NE(files, nullptr);
        const QList<QListWidgetItem*> found = files->findItems("demo.nes", Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        const QRect place = files->visualItemRect(found[0]);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, place.center());
        EXPECT_TRUE(OpenROM.Info_Valido.Value());
        browser->findChild<QPushButton*>("Boton_Abrir")->click();
    }

    // The visible content of the screen widget and the same region of Pant[0].
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> ShownAndDrawn() {
        auto* screen = window->findChild<ScreenView*>("screen");
        const QImage shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<uint32_t> shown, drawn;
        for (int y = 0; y < 228; ++y) {
            for (int x = 0; x < 268; ++x) {
                const QRgb p = shot.pixel(2 + x, 2 + y);
                shown.push_back(RGB(qRed(p), qGreen(p), qBlue(p)));
                drawn.push_back(x < Pant[0].Width() && y < Pant[0].Height() ? Pant[0].Pixel(x, y)
                                                                            : 0);
            }
        }
        return {shown, drawn};
    }

    std::string roms;
};

TEST_F(SessionTest, LoadPlayPauseQuit) {
    // Start-up read the settings.
    EXPECT_TRUE(Action("&Video", "Double Buffering")->isChecked());
    EXPECT_FALSE(Action("&Machine", "Start")->isEnabled());

    // Load ROM: the browser comes up modally, the demo is opened, and the
    // machine runs until Pause, chosen after 30 shown frames.
    stopAfterFrames = 30;
    stopWith = Action("&Machine", "Pause");
    PickDemoInTheBrowser();
    Action("&Main", "&Load ROM...")->trigger();

    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_FALSE(backend->WidgetOf(OpenROM)->isVisible());
    EXPECT_TRUE(RomReady);
    EXPECT_EQ(shownFrames, 30);
    // The first band ends on line 8; Pause, run by the pump after the 30th
    // picture, ends the loop at the end of that same band.
    EXPECT_EQ(bands, 29 * 32 + 1);

    // Paused, as the window shows it.
    EXPECT_TRUE(StopRequest);
    EXPECT_TRUE(Action("&Machine", "Pause")->isChecked());
    EXPECT_TRUE(Action("&Machine", "Pause")->isEnabled());
    EXPECT_TRUE(Action("&Machine", "&Reset")->isEnabled());
    EXPECT_FALSE(Action("&Machine", "Start")->isEnabled());
    EXPECT_TRUE(window->findChild<QLabel*>("imgpause")->isVisible());
    EXPECT_FALSE(window->findChild<QLabel*>("imgplay")->isVisible());

    // The screen shows exactly the picture drawn, and the demo drew one.
    PumpEvents();
    const auto [shown, drawn] = ShownAndDrawn();
    EXPECT_EQ(Hash(shown), Hash(drawn));
    const std::set<uint32_t> colours(drawn.begin(), drawn.end());
    EXPECT_GE(colours.size(), 2u) << "a blank picture";
    if (Hash(shown) != Hash(drawn)) {
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != drawn[i]) {
                ADD_FAILURE() << "first difference at (" << i % 268 << ", " << i / 268 << ")";
                break;
            }
        }
    }

    // Resume with Pause, and Quit while the machine runs: the program ends
    // at once, from inside the running loop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            backend->endHook = [] { std::fprintf(stderr, "ended after %d frames\n", shownFrames); };
            shownFrames = 0;
            stopAfterFrames = 5;
            stopWith = Action("&Main", "&Quit");
            Action("&Machine", "Pause")->trigger();
            std::fputs("the loop returned\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "ended after 5 frames");
}

// While the machine runs, whatever comes in during a band (window-system
// input, a queued call) is handled by the pump after the next
// band: the observer posts it after the band ending on line 16 and looks
// after the one ending on line 24, with only that band's pump in between.
std::function<void()> postOnLine16;
std::function<bool()> handledBy24;
int handledInTime = -1; // -1 never looked

void PostAndLook(int scanLine) {
    if (scanLine == 16 && postOnLine16) {
        postOnLine16();
        postOnLine16 = nullptr;
    } else if (scanLine == 24 && handledBy24) {
        handledInTime = handledBy24() ? 1 : 0;
        handledBy24 = nullptr;
        StopRequest = kTrue;
    }
}

TEST_F(SessionTest, WhatComesInDuringABandIsHandledByTheNextBandsPump) {
    bool ran = false;
    struct Case {
        const char* what;
        std::function<void()> post;
        std::function<bool()> handled;
    };
    const Case cases[] = {
        {"a key on the window",
         [this] {
             QCoreApplication::postEvent(
                 Handle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
         },
         [] { return (Pad_Buttons & 0x01) != 0; }},
        {"a queued call",
         [&] {
             QMetaObject::invokeMethod(
                 qApp, [&] { ran = true; }, Qt::QueuedConnection);
         },
         [&] { return ran; }},
    };
    FrameLoop_SetBandObserver(PostAndLook);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran = false;
        Pad_Buttons = 0;
        handledInTime = -1;
        postOnLine16 = c.post;
        handledBy24 = c.handled;
        Emu_OpenFile(roms + "/demo.nes"); // loads, starts, and returns at the stop
        EXPECT_EQ(handledInTime, 1);
        PumpEvents();
        Press(Qt::Key_Z);
        Release(Qt::Key_Z);
    }
    postOnLine16 = nullptr;
    handledBy24 = nullptr;
}

} // namespace
