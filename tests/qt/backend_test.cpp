#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>

#include "qt/bindings.h"
#include "qt_fixture.h"

namespace {

// A window model with a view of one label and one button.
struct TestWindow : Window {
    TestWindow() : Window("Test window") {}
    Label label{"hello"};
    Button button{"&Go"};
    int loads = 0;
    int unloads = 0;
};

class BackendTest : public QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        win.Load = [this] { ++win.loads; };
        backend->RegisterWindowView(
            win,
            [this](Window&) -> QWidget* {
                auto* w = new QWidget;
                w->resize(200, 100);
                auto* l = new QLabel(w);
                l->setObjectName("label");
                BindLabel(l, win.label);
                auto* b = new QPushButton(w);
                b->setObjectName("button");
                BindButton(b, win.button);
                return w;
            },
            [this] { ++win.unloads; });
    }
    QWidget* Widget() { return backend->WidgetOf(win); }
    static void DeleteClosed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestWindow win;
};

TEST_F(BackendTest, ShowCreatesTheWindowOnceAndHideKeepsIt) {
    EXPECT_EQ(Widget(), nullptr);
    backend->Show(win);
    QWidget* first = Widget();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(win.Created);
    EXPECT_TRUE(win.Visible);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Test window");

    backend->Hide(win);
    EXPECT_FALSE(win.Visible);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(win.Created);

    win.label.SetCaption("kept"); // changed while hidden
    backend->Show(win);
    EXPECT_EQ(Widget(), first);
    EXPECT_EQ(win.loads, 1);
    EXPECT_EQ(first->findChild<QLabel*>("label")->text(), "kept");
}

TEST_F(BackendTest, ActivateRunsOnEveryShowingAfterLoad) {
    std::vector<std::string> events;
    win.Load = [&] { events.push_back("load"); };
    win.Activate = [&] {
        // The view exists and is not on the screen yet: what Activate sets
        // is what is first seen.
        events.push_back(Widget() && !Widget()->isVisible() ? "activate" : "activate late");
    };
    backend->Show(win);
    backend->Show(win); // already up: no new showing
    backend->Hide(win);
    backend->Show(win);
    Widget()->close();
    backend->Show(win);
    EXPECT_EQ(events,
              (std::vector<std::string>{"load", "activate", "activate", "load", "activate"}));
}

TEST_F(BackendTest, CloseBoxDestroysTheWindowAndTheNextShowStartsAfresh) {
    backend->Show(win);
    QPointer<QWidget> first = Widget();
    first->close();
    EXPECT_FALSE(win.Created);
    EXPECT_FALSE(win.Visible);
    EXPECT_EQ(win.unloads, 1);
    EXPECT_EQ(Widget(), nullptr);
    DeleteClosed();
    EXPECT_TRUE(first.isNull());

    // The model still works while the window is gone.
    win.label.SetCaption("while closed");
    backend->Show(win);
    ASSERT_NE(Widget(), nullptr);
    EXPECT_EQ(win.loads, 2);
    EXPECT_EQ(Widget()->findChild<QLabel*>("label")->text(), "while closed");
}

TEST_F(BackendTest, GeometryIsKeptInStep) {
    // A new window opens centred, unless its Load places it.
    backend->Show(win);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(win.Width, Widget()->frameGeometry().width());
    EXPECT_EQ(win.Height, Widget()->frameGeometry().height());
    EXPECT_EQ(win.Left, screen.left() + (screen.width() - win.Width) / 2);
    EXPECT_EQ(win.Top, screen.top() + (screen.height() - win.Height) / 2);

    Widget()->move(30, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(win.Left, 30);
    EXPECT_EQ(win.Top, 40);
    Widget()->resize(250, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(win.Width, Widget()->frameGeometry().width());

    Widget()->close();
    win.Load = [this] {
        win.Left = -50; // partly off the screen is allowed
        win.Top = 7;
    };
    backend->Show(win);
    EXPECT_EQ(Widget()->frameGeometry().topLeft(), QPoint(-50, 7));
}

// A window's decorations are known only once it is on the screen, and on some
// window systems only after the show has returned: a frame that grows then,
// before anything is painted, is centred again by its new outer size.
TEST_F(BackendTest, AFrameThatGrowsBeforeTheFirstPaintIsCentredAgain) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto centred = [&](const QRect& frame) {
        return QPoint(screen.left() + (screen.width() - frame.width()) / 2,
                      screen.top() + (screen.height() - frame.height()) / 2);
    };
    backend->Show(win);
    Widget()->resize(260, 140); // as if the decorations had just become known
    QCoreApplication::processEvents();
    EXPECT_EQ(Widget()->frameGeometry().topLeft(), centred(Widget()->frameGeometry()));
    EXPECT_EQ(QPoint(win.Left, win.Top), Widget()->frameGeometry().topLeft());
    EXPECT_EQ(win.Width, Widget()->frameGeometry().width());

    // Once painted, the window stays where it is.
    QTest::qWait(20);
    const QPoint placed = Widget()->frameGeometry().topLeft();
    Widget()->resize(300, 160);
    QCoreApplication::processEvents();
    EXPECT_EQ(Widget()->frameGeometry().topLeft(), placed);
}

TEST_F(BackendTest, AViewThatPlacesItselfOnShowingKeepsItsPlace) {
    struct SelfPlacing : QWidget {
        void showEvent(QShowEvent*) override { move(5, 6); }
    };
    TestWindow placed;
    backend->RegisterWindowView(placed, [](Window&) -> QWidget* {
        auto* w = new SelfPlacing;
        w->resize(100, 50);
        return w;
    });
    backend->Show(placed);
    EXPECT_EQ(backend->WidgetOf(placed)->frameGeometry().topLeft(), QPoint(5, 6));
    EXPECT_EQ(placed.Left, 5);
    EXPECT_EQ(placed.Top, 6);
    backend->UnregisterWindowView(placed);
}

TEST_F(BackendTest, ShowModalWaitsUntilHidden) {
    bool modalWhileUp = false;
    QTimer::singleShot(0, [&] {
        modalWhileUp = Widget()->isVisible() &&
                       Widget()->windowModality() == Qt::ApplicationModal && win.Visible;
        backend->Hide(win);
    });
    backend->ShowModal(win);
    EXPECT_TRUE(modalWhileUp);
    EXPECT_FALSE(win.Visible);
    ASSERT_NE(Widget(), nullptr);
    EXPECT_FALSE(Widget()->isVisible());
    // Shown again without modality.
    backend->Show(win);
    EXPECT_EQ(Widget()->windowModality(), Qt::NonModal);
    EXPECT_EQ(win.loads, 1);
}

TEST_F(BackendTest, ShowModalReturnsWhenClosedByTheFrame) {
    QTimer::singleShot(0, [&] { Widget()->close(); });
    backend->ShowModal(win);
    EXPECT_FALSE(win.Created);
    EXPECT_FALSE(win.Visible);
    EXPECT_EQ(win.unloads, 1);
}

TEST_F(BackendTest, NestedModalWindowsReturnInOrder) {
    TestWindow inner;
    backend->RegisterWindowView(inner, [](Window&) -> QWidget* { return new QWidget; });
    std::vector<std::string> order;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            order.push_back("inner up");
            backend->Hide(inner);
        });
        backend->ShowModal(inner);
        order.push_back("inner returned");
        backend->Hide(win);
    });
    backend->ShowModal(win);
    order.push_back("outer returned");
    EXPECT_EQ(order, (std::vector<std::string>{"inner up", "inner returned", "outer returned"}));
    backend->UnregisterWindowView(inner);
    EXPECT_FALSE(inner.Created);
}

TEST_F(BackendTest, AWindowWithoutAViewStillLoads) {
    TestWindow bare;
    int loads = 0;
    bare.Load = [&] { ++loads; };
    backend->ShowModal(bare);
    EXPECT_TRUE(bare.Created);
    EXPECT_FALSE(bare.Visible);
    backend->Show(bare);
    EXPECT_TRUE(bare.Visible);
    EXPECT_EQ(loads, 1);
}

// The window system draws the caption in the title bar beside its buttons; a
// box as narrow as its text would cut a caption longer than that short.
TEST_F(BackendTest, MessageBoxIsWideEnoughForItsCaption) {
    struct Case {
        const char* text;
        const char* caption;
        MsgIcon icon;
    };
    const Case cases[] = {
        {"Errr in INI File", "Quillaro", MsgIcon::None},
        {"x", "Not yet...", MsgIcon::None},
        {"ok", "Quillaro 1.0.8 Tarnwick, a longer caption", MsgIcon::Critical},
    };
    // Room for the caption in a bold title font somewhat larger than the
    // text's, and for four title-bar buttons of 32 pixels.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const int needed = QFontMetrics(titleFont).horizontalAdvance(c.caption) + 4 * 32;
        int width = 0;
        backend->onMessageBox = [&](QMessageBox& box) {
            QTimer::singleShot(0, &box, [&] {
                width = box.width();
                box.button(QMessageBox::Ok)->click();
            });
        };
        backend->MessageBox(c.text, c.caption, c.icon);
        EXPECT_GE(width, needed);
    }
}

TEST_F(BackendTest, MessageBoxShowsTextCaptionIconAndOneOk) {
    struct Case {
        MsgIcon icon;
        std::string caption;
        QMessageBox::Icon shownIcon;
        QString shownCaption;
    };
    const Case cases[] = {
        {MsgIcon::Critical, "Quillaro", QMessageBox::Critical, "Quillaro"},
        {MsgIcon::Exclamation, "Quillaro ", QMessageBox::Warning, "Quillaro "},
        {MsgIcon::None, "", QMessageBox::NoIcon, "Quillaro"},
    };
    for (const Case& c : cases) {
        bool seen = false;
        backend->onMessageBox = [&](QMessageBox& box) {
            seen = true;
            EXPECT_EQ(box.text(), "A <b>text</b> & more");
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.windowTitle(), c.shownCaption);
            EXPECT_EQ(box.icon(), c.shownIcon);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
            QTimer::singleShot(0, &box, [&box] {
                EXPECT_TRUE(box.isVisible());
                box.button(QMessageBox::Ok)->click();
            });
        };
        backend->MessageBox("A <b>text</b> & more", c.caption, c.icon);
        EXPECT_TRUE(seen);
    }
    // Through the shorthand, the caption defaults to the program's title.
    QString title;
    backend->onMessageBox = [&](QMessageBox& box) {
        title = box.windowTitle();
        QTimer::singleShot(0, &box, &QMessageBox::accept);
    };
    MsgBox("x");
    EXPECT_EQ(title, "Quillaro");
}

TEST_F(BackendTest, ButtonClickRunsTheModelsHandler) {
    int clicks = 0;
    win.button.Click = [&] { ++clicks; };
    backend->Show(win);
    auto* button = Widget()->findChild<QPushButton*>("button");
    EXPECT_EQ(button->text(), "&Go");
    button->click();
    EXPECT_EQ(clicks, 1);
    win.button.SetCaption("&Stop");
    EXPECT_EQ(button->text(), "&Stop");
}

TEST_F(BackendTest, LabelAndPictureFollowTheirModels) {
    QWidget parent;
    parent.show();
    auto* label = new QLabel(&parent);
    Label model("one");
    BindLabel(label, model);
    EXPECT_EQ(label->text(), "one");
    model.SetCaption("<i>two</i>");
    EXPECT_EQ(label->text(), "<i>two</i>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    model.SetCaption(" Black && White");
    EXPECT_EQ(label->text(), " Black & White");
    model.SetVisible(false);
    EXPECT_TRUE(label->isHidden());
    model.SetVisible(true);
    EXPECT_FALSE(label->isHidden());

    auto* picture = new QWidget(&parent);
    Picture pic(false);
    BindPicture(picture, pic);
    EXPECT_TRUE(picture->isHidden());
    pic.SetVisible(true);
    EXPECT_FALSE(picture->isHidden());
}

TEST_F(BackendTest, AWidgetGoneBeforeItsModelIsNotTouched) {
    Label model("x");
    {
        QLabel label;
        BindLabel(&label, model);
    }
    model.SetCaption("after"); // must not reach the deleted label
    EXPECT_EQ(model.Caption(), "after");
}

TEST_F(BackendTest, CheckBoxMirrorsAndSetsItsValue) {
    QCheckBox box;
    CheckBox model("Valid ROM");
    BindCheckBox(&box, model);
    EXPECT_EQ(box.text(), "Valid ROM");
    EXPECT_FALSE(box.isChecked());
    model.SetValue(true);
    EXPECT_TRUE(box.isChecked());
    box.click();
    EXPECT_FALSE(model.Value());
}

TEST_F(BackendTest, TextBoxShowsModelLinesReadOnly) {
    QPlainTextEdit edit;
    TextBox model;
    BindTextBox(&edit, model);
    EXPECT_TRUE(edit.isReadOnly());
    model.SetText("LDA #$01\r\nSTA $2000\r\n\r\nRTS");
    EXPECT_EQ(edit.document()->blockCount(), 4);
    EXPECT_EQ(edit.toPlainText(), "LDA #$01\nSTA $2000\n\nRTS");
}

TEST_F(BackendTest, MenuEntryMirrorsEveryProperty) {
    QAction action;
    MenuEntry entry("&Load ROM...", true, false, true, "Ctrl+L");
    int clicks = 0;
    entry.Click = [&] { ++clicks; };
    BindMenuEntry(&action, entry);
    EXPECT_EQ(action.text(), "&Load ROM...");
    EXPECT_EQ(action.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_TRUE(action.isEnabled());
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(action.isCheckable());

    entry.SetEnabled(false);
    EXPECT_FALSE(action.isEnabled());
    entry.SetVisible(false);
    EXPECT_FALSE(action.isVisible());
    entry.SetChecked(true);
    EXPECT_TRUE(action.isChecked());
    entry.SetCaption("Black && White ");
    EXPECT_EQ(action.text(), "Black && White ");
    entry.SetChecked(false);
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(action.isCheckable());

    entry.SetEnabled(true);
    entry.SetVisible(true);
    action.trigger();
    EXPECT_EQ(clicks, 1);
}

TEST_F(BackendTest, TriggeringLeavesTheMarkToTheCommand) {
    // A checked entry whose command does not touch the mark keeps it; one
    // whose command toggles it shows the new state.
    struct Case {
        bool startChecked;
        bool commandToggles;
        bool endChecked;
    };
    const Case cases[] = {
        {true, false, true}, {false, false, false}, {true, true, false}, {false, true, true}};
    for (const Case& c : cases) {
        QAction action;
        MenuEntry entry("Pause", true, c.startChecked);
        entry.Click = [&] {
            if (c.commandToggles) entry.SetChecked(!entry.Checked());
        };
        BindMenuEntry(&action, entry);
        action.trigger();
        EXPECT_EQ(entry.Checked(), c.endChecked);
        EXPECT_EQ(action.isChecked(), c.endChecked);
    }
}

TEST_F(BackendTest, SeparatorEntry) {
    QAction action;
    MenuEntry entry("-");
    BindMenuEntry(&action, entry);
    EXPECT_TRUE(action.isSeparator());
    entry.SetVisible(false);
    EXPECT_FALSE(action.isVisible());
}

TEST_F(BackendTest, PumpEventsRunsPendingEventsAndTimers) {
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    QMetaObject::invokeMethod(
        qApp, [&] { ++ran; }, Qt::QueuedConnection);
    PumpEvents();
    EXPECT_EQ(ran, 2);
}

TEST_F(BackendTest, WaitEventsReturnsOnceAnEventHasRun) {
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    for (int i = 0; i < 100 && !fired; ++i)
        WaitEvents();
    EXPECT_TRUE(fired);
}

// A source that only a poll can see: a pipe watched by a socket notifier,
// which counts the bytes it reads.
struct NotifiedPipe {
    int fds[2] = {-1, -1};
    int notified = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    NotifiedPipe() {
        if (::pipe(fds) != 0) return;
        notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            char c;
            if (::read(fds[0], &c, 1) == 1) ++notified;
        });
    }
    ~NotifiedPipe() {
        notifier.reset();
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    bool Ok() const { return notifier != nullptr; }
    void Poke() { ASSERT_EQ(::write(fds[1], "x", 1), 1); }
};

// The frame loop's pump after a band: whatever the event loop has ready
// (posted events, due timers, window-system input) runs in that very pump,
// however soon after the last full pump it comes. Only a source that a poll
// alone can see (here a socket notifier) may wait, and no longer than the
// band-pump interval.
TEST_F(BackendTest, ABandPumpRunsWhatIsReadyAndLeavesOnlyPolledSourcesForLater) {
    int ran = 0;
    auto post = [&] {
        QMetaObject::invokeMethod(
            qApp, [&] { ++ran; }, Qt::QueuedConnection);
    };
    NotifiedPipe pipe;
    ASSERT_TRUE(pipe.Ok());

    PumpBandEvents(); // the first one finds out whether the loop can be asked
    if (backend->BandPendingCheck() != QtBackend::PendingCheck::EventLoop)
        GTEST_SKIP() << "not glib's event loop: every band pump is a full one";
    backend->SetBandPumpInterval(int64_t{3600} * 1'000'000'000);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case ready[] = {
        {"a posted event", post},
        {"a due timer",
         [&] {
             QTimer::singleShot(1, Qt::PreciseTimer, [&] { ++ran; });
             std::this_thread::sleep_for(std::chrono::milliseconds(3));
         }},
        {"a posted event, pumped again at once", post},
    };
    for (const Case& c : ready) {
        SCOPED_TRACE(c.what);
        PumpEvents();
        const int before = ran;
        c.make();
        PumpBandEvents();
        EXPECT_EQ(ran, before + 1);
    }

    // Nothing ready: the pump is the cheap one and leaves the pipe alone...
    PumpEvents();
    pipe.Poke();
    PumpBandEvents();
    PumpBandEvents();
    EXPECT_EQ(pipe.notified, 0);
    // ...a full pump reads it, and so does a band pump once the interval is over.
    PumpEvents();
    EXPECT_EQ(pipe.notified, 1);
    backend->SetBandPumpInterval(QtBackend::kBandPumpIntervalNs);
    PumpEvents();
    pipe.Poke();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PumpBandEvents();
    EXPECT_EQ(pipe.notified, 2);
}

// Where the loop cannot be asked, every band pump is a full one.
TEST_F(BackendTest, WithoutTheEventLoopCheckEveryBandPumpIsFull) {
    backend->DisablePendingCheck();
    backend->SetBandPumpInterval(int64_t{3600} * 1'000'000'000);
    NotifiedPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    PumpEvents();
    pipe.Poke();
    PumpBandEvents();
    EXPECT_EQ(pipe.notified, 1);
}

// The real-speed wait: until its time when nothing happens, and no longer
// than it takes an event to arrive and run.
TEST_F(BackendTest, WaitEventsUntilItsTimeOrAnEvent) {
    using Clock = std::chrono::steady_clock;
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    };
    const int64_t due = now() + 30'000'000;
    while (now() < due)
        backend->WaitEventsUntil(due);
    EXPECT_GE(now(), due);

    // A timer event 5 ms in ends a wait of ten seconds (a wait is at most a
    // second long, so the bound below tells the two apart).
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    const auto start = Clock::now();
    for (int i = 0; i < 10 && !fired; ++i) // other events may end a wait first
        backend->WaitEventsUntil(now() + 10'000'000'000);
    EXPECT_TRUE(fired);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
    // A time already past returns at once.
    backend->WaitEventsUntil(now() - 1);
}

TEST_F(BackendTest, ProgramFolder) {
    EXPECT_EQ(ProgramFolder(), folder.path().toStdString());
    QtBackend plain;
    const std::string dir = plain.ProgramFolder();
    EXPECT_EQ(dir, QCoreApplication::applicationDirPath().toStdString());
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
}

TEST_F(BackendTest, ScreenHeightIsThePrimaryScreens) {
    EXPECT_EQ(backend->ScreenHeight(), QGuiApplication::primaryScreen()->geometry().height());
}

TEST_F(BackendTest, WatchedSurfaceRepaintsAndShowsAsItsSurface) {
    struct Counting : QWidget {
        using QWidget::QWidget;
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    QWidget top;
    top.resize(100, 100);
    auto* view = new Counting(&top);
    view->resize(50, 50);
    top.show();
    Surface surface(8, 8, 0);
    surface.Shown = true;
    backend->SetRepaintInterval(0);
    backend->WatchSurface(surface, view);
    PumpEvents();
    PumpEvents();
    int before = view->paints;
    PumpEvents();
    PumpEvents();
    EXPECT_EQ(view->paints, before) << "no drawing, no repaint";
    surface.SetPixel(1, 1, 0xffffff);
    PumpEvents();
    PumpEvents();
    EXPECT_GT(view->paints, before);

    // Within the interval a new picture waits; the next refresh after it
    // shows the picture.
    backend->SetRepaintInterval(60 * 60 * 1000);
    before = view->paints;
    surface.SetPixel(2, 2, 0xffffff);
    PumpEvents();
    PumpEvents();
    EXPECT_EQ(view->paints, before) << "held back";
    backend->SetRepaintInterval(0);
    PumpEvents();
    PumpEvents();
    EXPECT_GT(view->paints, before);

    // With nothing pumping any more, the picture held back still comes.
    backend->SetRepaintInterval(20);
    PumpEvents();
    before = view->paints;
    surface.SetPixel(3, 3, 0xffffff);
    PumpEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->paints > before; }, 2000));

    surface.Shown = false;
    PumpEvents();
    EXPECT_TRUE(view->isHidden());
    surface.Shown = true;
    PumpEvents();
    EXPECT_FALSE(view->isHidden());
}

TEST_F(BackendTest, EndProgramRunsTheHookAndExitsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            backend->endHook = [] { std::fputs("end hook ran\n", stderr); };
            QTimer::singleShot(0, [] { std::fputs("an event ran\n", stderr); });
            EndProgram();
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::HasSubstr("end hook ran"),
                         ::testing::Not(::testing::HasSubstr("an event ran"))));
}

// The viewer is started with the path as its one argument and not waited
// for; a viewer that cannot be started or exits with a failure is reported.
TEST_F(BackendTest, OpenTextViewerStartsTheOpenerAndReportsItsFailure) {
    const QString record = folder.filePath("arguments");
    const QString opener = folder.filePath("opener");
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/arguments\"\nexit $RESULT\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    struct Case {
        const char* what;
        QString program;
        const char* result; // the opener's exit code
        bool fails;
    };
    const Case cases[] = {
        {"opened", opener, "0", false},
        {"the opener fails", opener, "4", true},
        {"no opener", folder.filePath("no-such-opener"), "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(record);
        qputenv("RESULT", c.result);
        backend->SetViewerProgram(c.program.toStdString());
        int failures = 0;
        backend->OpenTextViewer("/some folder/read me.txt", [&] { ++failures; });
        if (c.fails) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return failures > 0; }, 5000));
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
            QTest::qWait(200); // time for the opener to exit
        }
        EXPECT_EQ(failures, c.fails ? 1 : 0);
        if (c.program == opener) {
            QFile args(record);
            ASSERT_TRUE(args.open(QIODevice::ReadOnly));
            EXPECT_EQ(args.readAll(), "/some folder/read me.txt|");
        }
    }
    qunsetenv("RESULT");
}

} // namespace

namespace {

// The frame loop pumps events from inside a menu command, never returning
// to the idle event loop while the machine runs: a window closed meanwhile
// must still be freed there.
TEST_F(BackendTest, AWindowClosedWhileACommandPumpsIsFreed) {
    QEventLoop loop;
    QPointer<QWidget> w;
    bool gone = false;
    QTimer::singleShot(0, [&] {
        backend->Show(win);
        w = Widget();
        w->close();
        for (int i = 0; i < 10; ++i)
            PumpEvents();
        gone = w.isNull();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(gone);
}

} // namespace
