// The Qt 6 Widgets backend of the platform layer. It owns the real windows:
// each model Window is given a view factory, and the backend creates the
// widget on first show, keeps the model's Visible and geometry in step, and
// destroys the widget when the user closes it by its frame's close box.
// The views bind their controls to widgets with qt/bindings.h.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/surface.h"
#include "platform/system.h"

class Gamepads;
class QEventLoop;
class QMessageBox;
class QTimer;

class QtBackend : public Backend {
  public:
    using ViewFactory = std::function<QWidget*(Window& model)>;

    QtBackend();
    ~QtBackend() override;

    // ---- Backend ----
    void PumpEvents() override;
    // The loop pumps after every band, every few microseconds when it runs
    // unpaced, and a full pump costs about two microseconds even with
    // nothing pending (mostly the poll system call). So a band's pump first
    // asks the event loop, without a system call, whether anything is ready:
    // posted events, window-system input (the display connection's reader
    // thread wakes the loop), due timers. If so it runs a full pump, so none
    // of those waits longer than one band. Sources only a poll can see (a
    // socket notifier, say) are looked at by a full pump at least every
    // kBandPumpIntervalNs. Where the loop cannot be asked (not the glib
    // dispatcher), every band's pump is a full one.
    void PumpBandEvents() override;
    static constexpr int64_t kBandPumpIntervalNs = 250'000;
    void SetBandPumpInterval(int64_t ns) { bandPumpInterval_ = ns; }
    // Whether band pumps can ask the event loop (known after the first one).
    enum class PendingCheck { Unknown, EventLoop, None };
    PendingCheck BandPendingCheck() const { return pendingCheck_; }
    // Tests: as if the event loop could not be asked.
    void DisablePendingCheck() { pendingCheck_ = PendingCheck::None; }
    void WaitEvents() override;
    void WaitEventsUntil(int64_t due) override;
    void CallAfter(int milliseconds, std::function<void()> action) override;
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override;
    std::string AskFileName(bool save, const std::string& caption, const std::string& suggested,
                            const std::string& pattern) override;
    [[noreturn]] void EndProgram(int status) override;
    std::string ProgramFolder() override;
    void OpenTextViewer(const std::string& path, std::function<void()> failed) override;
    void ShowModal(Window& w) override;
    void Show(Window& w) override;
    void Hide(Window& w) override;
    int ScreenHeight() override;
    void FocusMainWindow() override;

    // ---- Windows ----
    // The factory builds the window's widget (a top-level QWidget sized to its
    // client area) and binds its controls. It runs on the first show and on
    // the first show after each close. `unload` runs when the user closes the
    // window by its frame, before the widget goes away; a view does not
    // refuse that close.
    // A registered model must outlive the backend or be unregistered first.
    void RegisterWindowView(Window& model, ViewFactory factory, std::function<void()> unload = {});
    // Destroys the window's widget, if any, and forgets the view.
    void UnregisterWindowView(Window& model);
    // The live widget of a window; nullptr before its first show or after a close.
    QWidget* WidgetOf(const Window& model) const;
    // The main window: key events reach it first, closing it is QueryUnload,
    // and FocusMainWindow gives it the focus.
    void SetMainWindow(Window& model) { mainModel_ = &model; }

    // A surface painted by `view`: at the end of every pump (and whenever the
    // event loop goes idle) the view is repainted if the surface has been
    // drawn on since, and shown or hidden as the surface is. Repaints come
    // at most once per repaint interval: the machine draws thousands of
    // frames a second, the screen shows a hundred at most. The last picture
    // drawn is always shown, within one interval.
    void WatchSurface(const Surface& surface, QWidget* view);
    static constexpr int kRepaintIntervalMs = 8;
    void SetRepaintInterval(int ms) { repaintInterval_ = ms; }

    // ---- Gamepads ----
    // Starts reading gamepads as joypad 1 (gamepad.h); they are polled in
    // the event pumps. False, and nothing changes, when SDL cannot start.
    bool EnableGamepads();
    Gamepads* Pads() { return pads_.get(); }
    // SDL's poll costs about two microseconds, so a pump reads the pads only
    // when this long has passed since it last did (a band's pump with nothing
    // else to do too). Pads are not window events: SDL reads their devices
    // itself, so nothing in Qt's loop tells that a pad has changed, and a
    // quarter of a millisecond is far below what a player can notice.
    // Tests set 0.
    static constexpr int64_t kPadPollIntervalNs = 250'000;
    void SetPadPollInterval(int64_t ns) { padPollInterval_ = ns; }

    // ---- Test hooks ----
    // Overrides the program folder (the executable's folder otherwise).
    void SetProgramFolder(std::string folder) { folder_ = std::move(folder); }
    // Runs with the message box built and before it is shown; a test reads
    // it and schedules its closing (e.g. QTimer::singleShot(0, &box, accept)).
    std::function<void(QMessageBox& box)> onMessageBox;
    // Runs first when the program ends; a test records or throws here.
    std::function<void()> endHook;
    // Replaces launching the text viewer.
    std::function<void(const std::string& path)> onOpenTextViewer;
    // The program that opens a file in the desktop's viewer.
    void SetViewerProgram(std::string program) { viewer_ = std::move(program); }

  private:
    struct View {
        ViewFactory factory;
        std::function<void()> unload;
        QPointer<QWidget> widget;
        QEventLoop* modalLoop = nullptr;
        bool centre = false; // placed by default: centred by its frame until first painted
        QPoint placedAt;     // where the backend last put it
    };
    struct Watch {
        const Surface* surface;
        QPointer<QWidget> view;
        uint64_t generation;
        bool shown;
        QElapsedTimer sinceRepaint;
    };
    class WindowFilter;

    View* ViewOf(const Window& model);
    QWidget* Create(Window& model, View& view);
    // Creates the window if needed and shows it; nullptr if it went away.
    QWidget* Shown(Window& model, View& view, bool modal);
    void ApplyGeometry(Window& model, QWidget* widget);
    // While the window waits to be centred: centred on the screen by its
    // outer frame as now known.
    void CentreByFrame(Window& model, View& view, QWidget* widget);
    // A modal window opened over the main window in full screen belongs to
    // it, so that the window system keeps it on top; it is its own window
    // again when shown over the main window in a window.
    void KeepAboveFullScreen(QWidget* widget);
    void ReadGeometry(Window& model, const QWidget* widget);
    void ClosedByUser(Window& model);
    void Hidden(Window& model);
    QMargins FrameMargins() const;
    void RefreshSurfaces();

    std::map<const Window*, View> views_;
    std::vector<Watch> watches_;
    int repaintInterval_ = kRepaintIntervalMs;
    QTimer* catchUp_; // repaints a picture held back by the interval
    QTimer* wake_;    // ends a timed event wait
    std::unique_ptr<Gamepads> pads_;
    int64_t padPollInterval_ = kPadPollIntervalNs;
    int64_t bandPumpInterval_ = kBandPumpIntervalNs;
    int64_t lastPadPoll_ = 0; // monotonic nanoseconds
    int64_t lastPump_ = 0;    // end of the last full pump
    PendingCheck pendingCheck_ = PendingCheck::Unknown;
    void ProbePendingCheck();
    void PollPads(int64_t now);
    Window* mainModel_ = nullptr;
    std::string folder_;
    std::string viewer_ = "xdg-open";
    WindowFilter* windowFilter_;
};

// The backend in use, when it is the Qt one (nullptr otherwise).
QtBackend* CurrentQtBackend();
