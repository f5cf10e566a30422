#include "qt/qt_backend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <glib.h>

#include "qt/bindings.h"
#include "qt/gamepad.h"
#include "qt/screen_view.h"

// Watches the top-level view widgets: their moves and resizes go into the
// model, a window still to be centred is centred by its frame as that
// becomes known, and a close by the frame's close box destroys the window.
class QtBackend::WindowFilter : public QObject {
  public:
    explicit WindowFilter(QtBackend& backend) : backend_(backend) {}

    bool eventFilter(QObject* obj, QEvent* ev) override {
        switch (ev->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::Close: break;
        default: return false;
        }
        Window* model = nullptr;
        View* view = nullptr;
        for (auto& [m, v] : backend_.views_) {
            if (v.widget == obj) {
                model = const_cast<Window*>(m);
                view = &v;
            }
        }
        if (!model) return false;
        auto* widget = static_cast<QWidget*>(obj);
        switch (ev->type()) {
        case QEvent::Close:
            // The main window's own close handler decides (it ends the program).
            if (model != backend_.mainModel_) backend_.ClosedByUser(*model);
            break;
        case QEvent::Paint:
            // The last moment to centre it unseen; from now on it stays put.
            if (view->centre) {
                backend_.CentreByFrame(*model, *view, widget);
                view->centre = false;
            }
            break;
        default:
            backend_.ReadGeometry(*model, widget);
            backend_.CentreByFrame(*model, *view, widget);
            break;
        }
        return false;
    }

  private:
    QtBackend& backend_;
};

namespace {
QtBackend* installed = nullptr;
}

QtBackend* CurrentQtBackend() {
    return installed && &CurrentBackend() == installed ? installed : nullptr;
}

QtBackend::QtBackend() : windowFilter_(new WindowFilter(*this)) {
    installed = this;
    catchUp_ = new QTimer(windowFilter_);
    catchUp_->setSingleShot(true);
    catchUp_->setTimerType(Qt::PreciseTimer);
    QObject::connect(catchUp_, &QTimer::timeout, windowFilter_, [this] { RefreshSurfaces(); });
    // Its timeout only has to wake the event loop up.
    wake_ = new QTimer(windowFilter_);
    wake_->setSingleShot(true);
    wake_->setTimerType(Qt::PreciseTimer);
    // Drawing done outside a pump (a command run from the idle event loop)
    // still reaches the screen before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, windowFilter_,
                         [this] { RefreshSurfaces(); });
    }
}

QtBackend::~QtBackend() {
    if (installed == this) installed = nullptr;
    if (&CurrentBackend() == this) SetBackend(nullptr);
    for (auto& [model, view] : views_) {
        delete view.widget.data();
        const_cast<Window*>(model)->Created = false;
        const_cast<Window*>(model)->Visible = false;
    }
    delete windowFilter_;
}

// ---- Events ------------------------------------------------------------------

namespace {
int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void QtBackend::PollPads(int64_t now) {
    if (!pads_ || now - lastPadPoll_ < padPollInterval_) return;
    lastPadPoll_ = now;
    pads_->Poll();
}

void QtBackend::PumpEvents() {
    PollPads(MonotonicNs());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    RefreshSurfaces();
    lastPump_ = MonotonicNs();
}

namespace {
// Asks Qt's glib event loop whether a source is ready, without a poll: every
// source's prepare runs, which sees posted events and wake-ups (the display
// connection's reader thread wakes the loop when input arrives) and due
// timers. A source found ready stays marked so, and the next iteration
// dispatches it.
bool EventLoopHasReady() {
    return g_main_context_prepare(g_main_context_default(), nullptr) != FALSE;
}
} // namespace

// Only a glib dispatcher can be asked, and only if Qt's loop runs on the
// default context: an event posted now must show as ready there. The full
// pump that follows runs it.
void QtBackend::ProbePendingCheck() {
    pendingCheck_ = PendingCheck::None;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && dispatcher->inherits("QEventDispatcherGlib")) {
        QMetaObject::invokeMethod(
            windowFilter_, [] {}, Qt::QueuedConnection);
        if (EventLoopHasReady()) pendingCheck_ = PendingCheck::EventLoop;
    }
    PumpEvents();
}

void QtBackend::PumpBandEvents() {
    switch (pendingCheck_) {
    case PendingCheck::Unknown: ProbePendingCheck(); return;
    case PendingCheck::None: PumpEvents(); return;
    case PendingCheck::EventLoop: break;
    }
    const int64_t now = MonotonicNs();
    if (now - lastPump_ < bandPumpInterval_ && !EventLoopHasReady()) {
        PollPads(now);
        return;
    }
    PumpEvents();
}

void QtBackend::WaitEvents() {
    RefreshSurfaces();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Pads do not end the wait; they are read after it.
    PollPads(MonotonicNs());
    RefreshSurfaces();
    lastPump_ = MonotonicNs();
}

void QtBackend::CallAfter(int milliseconds, std::function<void()> action) {
    QTimer::singleShot(milliseconds, windowFilter_, std::move(action));
}

void QtBackend::WaitEventsUntil(int64_t due) {
    const int64_t now = MonotonicNs();
    if (due <= now) return;
    // Whole milliseconds, rounded up: the wait ends at the time or a little
    // after it, never before. The pacer's times are absolute, so a late end
    // does not add up.
    const int64_t ms = (due - now + 999999) / 1000000;
    wake_->start(static_cast<int>(std::min<int64_t>(ms, 1000)));
    WaitEvents();
    wake_->stop();
}

bool QtBackend::EnableGamepads() {
    if (pads_) return true;
    auto pads = std::make_unique<Gamepads>();
    if (!pads->Start()) return false;
    pads_ = std::move(pads);
    return true;
}

void QtBackend::WatchSurface(const Surface& surface, QWidget* view) {
    watches_.push_back({&surface, view, surface.Generation() - 1, !surface.Shown, {}});
    RefreshSurfaces();
}

void QtBackend::RefreshSurfaces() {
    int wait = -1; // until a picture held back is due
    for (Watch& w : watches_) {
        if (!w.view) continue;
        if (w.surface->Shown != w.shown) {
            w.shown = w.surface->Shown;
            w.view->setVisible(w.shown);
        }
        if (w.surface->Generation() == w.generation) continue;
        const qint64 since = w.sinceRepaint.isValid() ? w.sinceRepaint.elapsed() : repaintInterval_;
        if (since >= repaintInterval_) {
            w.generation = w.surface->Generation();
            // A screen repaints only its picture: the black around it (the
            // most of a full screen) stays as it was painted.
            if (auto* screen = dynamic_cast<ScreenView*>(w.view.data()))
                screen->UpdatePicture();
            else
                w.view->update();
            w.sinceRepaint.start();
        } else {
            const int due = static_cast<int>(repaintInterval_ - since);
            wait = wait < 0 ? due : std::min(wait, due);
        }
    }
    if (wait < 0) {
        catchUp_->stop();
    } else if (!catchUp_->isActive() || catchUp_->remainingTime() > wait) {
        catchUp_->start(wait);
    }
}

// ---- Message boxes, ending, folders --------------------------------------------

namespace {

// A box is as wide as its text, yet the window system draws its caption in
// the title bar beside the bar's buttons, often in a larger bold font: a box
// with a short text would show "Quillaro" as "Qui...". An empty row as wide
// as the caption in such a font, plus room for the buttons, prevents that.
void KeepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const int buttons = 5 * std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight), 28);
    int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + buttons;
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableSize().width());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void QtBackend::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    if (icon == MsgIcon::Critical) qicon = QMessageBox::Critical;
    if (icon == MsgIcon::Exclamation) qicon = QMessageBox::Warning;
    QWidget* parent = mainModel_ ? WidgetOf(*mainModel_) : nullptr;
    if (parent && !parent->isVisible()) parent = nullptr;
    QMessageBox box(qicon, ToQt(caption.empty() ? std::string(kAppTitle) : caption), ToQt(text),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    KeepCaptionWhole(box);
    if (onMessageBox) onMessageBox(box);
    box.exec();
}

std::string QtBackend::AskFileName(bool save, const std::string& caption,
                                   const std::string& suggested, const std::string& pattern) {
    QWidget* parent = mainModel_ ? WidgetOf(*mainModel_) : nullptr;
    if (parent && !parent->isVisible()) parent = nullptr;
    const QString filter = ToQt(pattern) + ";;" + QObject::tr("All files (*)");
    const QString chosen =
        save ? QFileDialog::getSaveFileName(parent, ToQt(caption), QFile::decodeName(suggested.c_str()), filter)
             : QFileDialog::getOpenFileName(parent, ToQt(caption), QFile::decodeName(suggested.c_str()), filter);
    // The path's bytes as the file system names them.
    return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen).toStdString();
}

void QtBackend::EndProgram(int status) {
    if (endHook) endHook();
    // No event may run any more, so the windows are not closed one by one:
    // they go with the process.
    std::fflush(nullptr);
    std::_Exit(status);
}

std::string QtBackend::ProgramFolder() {
    if (!folder_.empty()) return folder_;
    // The bytes of the path as the system has them: a folder whose name is
    // not UTF-8 does not survive a trip through QString.
    std::string dir = ExecutableFolder();
    if (dir.empty()) dir = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir;
}

void QtBackend::OpenTextViewer(const std::string& path, std::function<void()> failed) {
    if (onOpenTextViewer) {
        onOpenTextViewer(path);
        return;
    }
    // The desktop's opener with the path as its one argument, never through
    // a shell. Nothing waits for it: whether it could not be started or
    // reports failure on exiting is learnt later, from the event loop.
    auto* opener = new QProcess(windowFilter_);
    opener->setProgram(ToQt(viewer_));
    opener->setArguments({ToQt(path)});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return; // finished follows
                         opener->deleteLater();
                         if (failed) failed();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if ((status != QProcess::NormalExit || code != 0) && failed) failed();
                     });
    opener->start();
}

int QtBackend::ScreenHeight() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

void QtBackend::FocusMainWindow() {
    QWidget* w = mainModel_ ? WidgetOf(*mainModel_) : nullptr;
    if (!w) return;
    w->raise();
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

// ---- Windows -----------------------------------------------------------------

void QtBackend::RegisterWindowView(Window& model, ViewFactory factory,
                                   std::function<void()> unload) {
    View& view = views_[&model];
    view.factory = std::move(factory);
    view.unload = std::move(unload);
}

void QtBackend::UnregisterWindowView(Window& model) {
    auto it = views_.find(&model);
    if (it == views_.end()) return;
    if (it->second.modalLoop) it->second.modalLoop->quit();
    delete it->second.widget.data();
    views_.erase(it);
    model.Created = false;
    model.Visible = false;
}

QtBackend::View* QtBackend::ViewOf(const Window& model) {
    auto it = views_.find(&model);
    return it == views_.end() ? nullptr : &it->second;
}

QWidget* QtBackend::WidgetOf(const Window& model) const {
    auto it = views_.find(&model);
    return it == views_.end() ? nullptr : it->second.widget.data();
}

QMargins QtBackend::FrameMargins() const {
    // Decorations are only known once a window is on screen; those of the
    // main window (or else of any window up) stand for every window.
    auto margins = [](const QWidget* w) {
        const QRect outer = w->frameGeometry();
        const QRect inner = w->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    };
    if (mainModel_) {
        if (QWidget* w = WidgetOf(*mainModel_); w && w->isVisible()) return margins(w);
    }
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) return margins(w);
    return {};
}

QWidget* QtBackend::Create(Window& model, View& view) {
    QWidget* widget = view.factory(model);
    view.widget = widget;
    if (!widget->isWindow()) widget->setWindowFlag(Qt::Window, true);
    BindWindowCaption(widget, model);

    // The design size; a window opens centred unless its Load places it.
    widget->ensurePolished();
    QSize client = widget->size();
    if (widget->layout()) client = client.expandedTo(widget->sizeHint());
    const QMargins m = FrameMargins();
    model.Width = client.width() + m.left() + m.right();
    model.Height = client.height() + m.top() + m.bottom();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        model.Left = area.left() + (area.width() - model.Width) / 2;
        model.Top = area.top() + (area.height() - model.Height) / 2;
    }
    const int defaultLeft = model.Left, defaultTop = model.Top;
    model.Created = true;
    if (model.Load) model.Load();
    view.centre = model.Left == defaultLeft && model.Top == defaultTop;
    // Load may have closed or replaced the window.
    if (view.widget != widget) return view.widget;
    ApplyGeometry(model, widget);
    view.placedAt = QPoint(model.Left, model.Top);
    widget->installEventFilter(windowFilter_);
    return widget;
}

void QtBackend::ApplyGeometry(Window& model, QWidget* widget) {
    const QMargins m = FrameMargins();
    const QSize client(model.Width - m.left() - m.right(), model.Height - m.top() - m.bottom());
    if (client.isValid() && client != widget->size()) widget->resize(client);
    // For a top-level widget, move() places the outer frame.
    widget->move(model.Left, model.Top);
}

void QtBackend::ReadGeometry(Window& model, const QWidget* widget) {
    if (!widget->isVisible()) return;
    const QRect outer = widget->frameGeometry();
    model.Left = outer.left();
    model.Top = outer.top();
    model.Width = outer.width();
    model.Height = outer.height();
}

QWidget* QtBackend::Shown(Window& w, View& view, bool modal) {
    QWidget* widget = view.widget;
    const bool wasShown = widget && w.Created && widget->isVisible();
    if (widget && w.Created) {
        if (!wasShown) view.centre = false; // shown again where it was left
        if (widget->isVisible() && modal != (widget->windowModality() != Qt::NonModal))
            widget->hide(); // modality changes only while hidden
        if (!widget->isVisible()) ApplyGeometry(w, widget);
    } else {
        widget = Create(w, view);
        if (!widget) return nullptr;
    }
    if (!widget->isVisible())
        widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    if (modal) KeepAboveFullScreen(widget);
    w.Visible = true;
    if (!wasShown && w.Activate) {
        w.Activate();
        if (view.widget != widget) return view.widget; // it closed itself
    }
    widget->show();
    widget->raise();
    widget->activateWindow();
    ReadGeometry(w, widget);
    // The frame may be known now, or only after the window system has framed
    // the window (the event filter centres it again then, up to its first paint).
    CentreByFrame(w, view, widget);
    return widget;
}

void QtBackend::KeepAboveFullScreen(QWidget* widget) {
    QWidget* main = mainModel_ ? WidgetOf(*mainModel_) : nullptr;
    if (!main || main == widget || !main->windowHandle()) return;
    QWindow* mainHandle = main->windowHandle();
    if (main->isFullScreen()) {
        widget->winId(); // the handle is made now, not at the show
        if (QWindow* handle = widget->windowHandle()) handle->setTransientParent(mainHandle);
    } else if (QWindow* handle = widget->windowHandle();
               handle && handle->transientParent() == mainHandle) {
        handle->setTransientParent(nullptr);
    }
}

void QtBackend::CentreByFrame(Window& model, View& view, QWidget* widget) {
    if (!view.centre || !widget->isVisible()) return;
    const QRect frame = widget->frameGeometry();
    // Placed elsewhere since (by the view on showing, or the window system):
    // that place is kept.
    if (frame.topLeft() != view.placedAt) {
        view.centre = false;
        return;
    }
    const QScreen* screen = widget->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QPoint centred(area.left() + (area.width() - frame.width()) / 2,
                         area.top() + (area.height() - frame.height()) / 2);
    if (centred == frame.topLeft()) return;
    view.placedAt = centred;
    widget->move(centred);
    ReadGeometry(model, widget);
}

void QtBackend::Show(Window& w) {
    View* view = ViewOf(w);
    if (!view) {
        // A window without a view: its state only, as the headless backend does.
        const bool wasShown = w.Created && w.Visible;
        if (!w.Created) {
            w.Created = true;
            if (w.Load) w.Load();
        }
        w.Visible = true;
        if (!wasShown && w.Activate) w.Activate();
        return;
    }
    // Showing a window that is up modally must not take its modality away.
    Shown(w, *view, view->modalLoop != nullptr);
}

void QtBackend::ShowModal(Window& w) {
    View* view = ViewOf(w);
    if (!view) {
        Show(w);
        w.Visible = false;
        return;
    }
    if (view->modalLoop) { // already up modally further down the stack
        Show(w);
        return;
    }
    if (!Shown(w, *view, true)) return;

    QEventLoop loop;
    view->modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    view->modalLoop = nullptr;
    if (QWidget* still = view->widget) {
        still->hide();
        still->setWindowModality(Qt::NonModal);
    }
    w.Visible = false;
}

void QtBackend::Hide(Window& w) {
    w.Visible = false;
    View* view = ViewOf(w);
    if (!view) return;
    if (view->widget) view->widget->hide();
    if (view->modalLoop) view->modalLoop->quit();
}

void QtBackend::ClosedByUser(Window& model) {
    View* view = ViewOf(model);
    if (!view) return;
    if (view->unload) view->unload();
    model.Created = false;
    model.Visible = false;
    if (QWidget* widget = view->widget) {
        widget->removeEventFilter(windowFilter_);
        widget->deleteLater();
    }
    view->widget = nullptr;
    if (view->modalLoop) view->modalLoop->quit();
}
