// Cartridges dropped on the main window.
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "cartridge/ines.h"
#include "frontend/frameloop.h"
#include "frontend/run_flags.h"
#include "main_fixture.h"
#include "settings/ini.h"

namespace {

// The observer is a plain function that can capture nothing, so its count lives at namespace
// scope.
int bandsRun = 0;
void PauseAfterThreeBands(int) {
    // The dropped program jumps to itself for ever, so the run is ended from here. The test for
    // equality makes the request once, on the third band.
    if (++bandsRun == 3) StopRequest = kTrue;
}

class DropTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The count outlives each test object, so it starts again from 0 here.
        bandsRun = 0;
        FrameLoop_SetBandObserver(PauseAfterThreeBands);
    }
    void TearDown() override {
        // The observer goes before the window does, so no band run later in this process is
        // counted or stopped by it.
        FrameLoop_SetBandObserver(nullptr);
        MainWindowTest::TearDown();
    }

    // One program bank that loops at once, and a character bank.
    QString WriteCartridge(const QString& name) {
        // Header, 16 KiB of program and 8 KiB of characters: 24592 bytes. Whatever is not put
        // below stays 0, including the rest of the header.
        QByteArray image(16 + 16384 + 8192, '\0');
        auto put = [&image](int at, std::initializer_list<int> bytes) {
            for (int b : bytes)
                image[at++] = static_cast<char>(b);
        };
        // The two 1s after the signature count the banks: one of 16 KiB program, one of 8 KiB
        // characters.
        put(0, {'N', 'E', 'S', 0x1A, 1, 1});
        put(16, {0x4C, 0x00, 0x80});                            // JMP $8000
        // A single 16 KiB bank also appears at $C000, so $FFFA lies at 0x3FFA in it. The three
        // vectors, low byte first, all point to the jump at $8000.
        put(16 + 0x3FFA, {0x00, 0x80, 0x00, 0x80, 0x00, 0x80}); // the vectors
        const QString path = folder.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
        return path;
    }

    static std::unique_ptr<QMimeData> Files(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    // The event keeps only the pointer, so the caller's data must outlive the call.
    bool Accepted(const QMimeData* data) {
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        return enter.isAccepted();
    }
    // As the window system delivers it: entering, then the drop.
    void Drop(const QMimeData* data) {
        // The answer is ignored: the drop is sent even after a refusal, which the modal test
        // relies on.
        Accepted(data);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCoreApplication::processEvents();
    }
};

TEST_F(DropTest, OnlyOneNesFileIsAccepted) {
    const QString game = WriteCartridge("Game.NES");
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> data;
        bool accepted;
    };
    // Only Game.NES exists on disk. The path other.nes is never written, so acceptance goes by the
    // name alone, in either case of letters.
    Case cases[] = {
        {"one .NES file", Files({game}), true},
        {"one .nes file", Files({folder.path() + "/other.nes"}), true},
        {"two files", Files({game, game}), false},
        {"another kind of file", Files({folder.path() + "/readme.txt"}), false},
        {"a name only ending in nes", Files({folder.path() + "/gamenes"}), false},
        {"text", std::make_unique<QMimeData>(), false},
    };
    // This index must stay that of the "text" row. The text is the path of a good cartridge, so
    // what it lacks is a file URL.
    cases[5].data->setText(game);
    auto remote = std::make_unique<QMimeData>();
    remote->setUrls({QUrl("https://example.org/game.nes")});
    EXPECT_FALSE(Accepted(remote.get())) << "a file elsewhere";
    for (const Case& c : cases)
        EXPECT_EQ(Accepted(c.data.get()), c.accepted) << c.what;
}

TEST_F(DropTest, ADroppedCartridgeIsLoadedAndStarted) {
    const QString game = WriteCartridge("game.nes");
    auto data = Files({game});
    Drop(data.get());
    EXPECT_EQ(bandsRun, 3);
    EXPECT_TRUE(RomReady);
    // The name is kept in capitals, while the path below keeps the case it was dropped with.
    EXPECT_EQ(ROM_FileName, "GAME.NES");
    EXPECT_EQ(ROM_OpenPath, game.toStdString());
    EXPECT_EQ(Ini_Read("General", "lastdir"), folder.path().toStdString());
    EXPECT_TRUE(Emu.imgpause.Visible() || Emu.imgplay.Visible());
}

TEST_F(DropTest, RefusedWhileAModalWindowIsOpen) {
    const QString game = WriteCartridge("game.nes");
    auto data = Files({game});
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Without an active modal window the refusals below would prove nothing.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_FALSE(Accepted(data.get()));
    Drop(data.get());
    EXPECT_EQ(bandsRun, 0);
    EXPECT_FALSE(RomReady);
    // The same data is accepted once the dialog is gone, so the dialog alone caused the refusal.
    dialog.hide();
    EXPECT_TRUE(Accepted(data.get()));
}

} // namespace
