// The designed main window, pixel for pixel: at start-up, and with a
// cartridge running. Anything added to the window must leave these pictures
// exactly as they are when it is not used.
//
// A picture that differs is written to <build>/tests/qt/actual/ beside the
// baseline's name, so the change can be looked at. To accept a new picture on
// purpose, copy it over the baseline in tests/qt/baselines/.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>

#include "frontend/frameloop.h"
#include "frontend/run_flags.h"
#include "main_fixture.h"

namespace {

const char* const kBaselines = QUILLARO_SOURCE_DIR "/tests/qt/baselines/";
const char* const kActual = QUILLARO_BINARY_DIR "/tests/qt/actual/";
const char* const kSprites = QUILLARO_BINARY_DIR "/tests/roms/sprites.nes";

// Compares with the baseline; on a difference, says where the first one is
// and how many pixels differ, and keeps the picture that was seen.
void ExpectPinned(const QImage& seen, const char* name) {
    const QImage shot = seen.convertToFormat(QImage::Format_RGB32);
    const QString file = QString::fromLatin1(kBaselines) + name;
    const QImage want = QImage(file).convertToFormat(QImage::Format_RGB32);
    auto keep = [&] {
        QDir().mkpath(QString::fromLatin1(kActual));
        const QString actual = QString::fromLatin1(kActual) + name;
        shot.save(actual);
        return actual.toStdString();
    };
    if (want.isNull()) {
        ADD_FAILURE() << "no baseline " << file.toStdString() << "; the picture seen is in "
                      << keep();
        return;
    }
    if (shot.size() != want.size()) {
        ADD_FAILURE() << name << ": " << shot.width() << " x " << shot.height()
                      << " pixels, the baseline has " << want.width() << " x " << want.height()
                      << "; the picture seen is in " << keep();
        return;
    }
    int differ = 0;
    QPoint first;
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            if (shot.pixel(x, y) != want.pixel(x, y) && differ++ == 0) first = QPoint(x, y);
        }
    }
    if (differ != 0) {
        ADD_FAILURE() << name << ": " << differ << " pixels differ, the first at (" << first.x()
                      << ", " << first.y() << "): 0x" << std::hex << (shot.pixel(first) & 0xffffff)
                      << " instead of 0x" << (want.pixel(first) & 0xffffff)
                      << std::dec << "; the picture seen is in " << keep();
    }
}

class PinnedWindowTest : public MainWindowTest {
  protected:
    // The window as painted for the screen, menu bar and client area.
    QImage Window() { return window->grab().toImage(); }
};

TEST_F(PinnedWindowTest, AtStartUp) {
    PumpEvents();
    ExpectPinned(Window(), "window_startup.png");
}

QImage running;
QWidget* shownWindow = nullptr;
int framesShown = 0;

// The band after the 20th shown frame: the picture is drawn and the status
// icon says the machine runs.
void TakeRunning(int scanLine) {
    if (scanLine == 8) ++framesShown;
    if (scanLine == 16 && framesShown == 20) {
        PumpEvents();
        running = shownWindow->grab().toImage();
        StopRequest = kTrue;
    }
}

TEST_F(PinnedWindowTest, WithACartridgeRunning) {
    if (!QFile::exists(kSprites)) GTEST_SKIP() << "the cartridge is not built: " << kSprites;
    shownWindow = window;
    framesShown = 0;
    running = QImage();
    FrameLoop_SetBandObserver(TakeRunning);
    Emu_OpenFile(kSprites); // loads, starts, and returns at the stop
    FrameLoop_SetBandObserver(nullptr);
    ASSERT_FALSE(running.isNull()) << "the cartridge did not run 20 frames";
    ExpectPinned(running, "window_running.png");
}

} // namespace
