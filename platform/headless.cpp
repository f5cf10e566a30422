/*
 * Plays the desktop in memory: message boxes are stored, timers wait until they are run by hand,
 * and showing a window only moves its Created and Visible flags and calls its handlers. A modal
 * show lasts as long as its hook.
 */
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/controls.h"

void HeadlessBackend::PumpEvents() {
    ++pumps;
    if (onPump) onPump();
    // Only what was queued before this pump runs now; actions queued by those
    // actions wait for the next pump, as posted window events would.
    for (size_t n = queue.size(); n > 0 && !queue.empty(); --n) {
        auto action = std::move(queue.front());
        queue.pop_front();
        action();
    }
}

void HeadlessBackend::RunTimers() {
    // Emptying the list first lets an action call CallAfter without disturbing this loop.
    std::vector<Timer> due;
    due.swap(timers);
    for (Timer& t : due)
        t.action();
}

void HeadlessBackend::MessageBox(const std::string& text, const std::string& caption,
                                 MsgIcon icon) {
    messages.push_back({text, caption, icon});
}

void HeadlessBackend::EndProgram(int status) {
    if (endHook) endHook();
    // _Exit skips the usual stream flushing, so buffered output must go out here.
    std::fflush(nullptr);
    // With exitCode 3, status 1 exits with 3 but status 0 stays 0.
    std::_Exit(status != 0 && exitCode != 0 ? exitCode : status);
}

void HeadlessBackend::ShowModal(Window& w) {
    Show(w);
    if (onModal) onModal(w);
    w.Visible = false;
}

void HeadlessBackend::Show(Window& w) {
    const bool wasShown = w.Created && w.Visible;
    if (!w.Created) {
        w.Created = true;
        if (w.Load) w.Load();
    }
    w.Visible = true;
    if (!wasShown && w.Activate) w.Activate();
}

void HeadlessBackend::Hide(Window& w) {
    w.Visible = false;
}
