/*
 * Holds frames to due times computed from a start time and a frame count, so rounding does not add
 * up from frame to frame. One shared Pacer serves the whole program. Turning real speed on and
 * releasing fast-forward both restart its count, so time passed before then does not matter.
 */
#include "frontend/pacer.h"

#include <chrono>
#include <utility>

#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "platform/system.h"
#include "settings/ini.h"

Pacer::Pacer(Clock now, Wait wait) : now_(std::move(now)), wait_(std::move(wait)) {}

void Pacer::Restart() {
    start_ = now_();
    frame_ = 0;
}

int64_t Pacer::DueTime(int64_t n) const {
    // n * kCycleNs / kCycleFrames without overflow for any n.
    const int64_t all = frame_ + n;
    return start_ + (all / kCycleFrames) * kCycleNs +
           (all % kCycleFrames) * kCycleNs / kCycleFrames;
}

void Pacer::FrameDone(bool (*cancelled)()) {
    ++frame_;
    if (frame_ == kCycleFrames) {
        // A whole cycle moves into start_, so frame_ stays below kCycleFrames and no fraction of a
        // nanosecond is lost.
        start_ += kCycleNs;
        frame_ = 0;
    }
    const int64_t due = DueTime(0);
    int64_t now = now_();
    // More than a frame late: count again from this frame.
    if (now - due > kCycleNs / kCycleFrames) {
        start_ = now;
        frame_ = 0;
        ++restarts_;
        return;
    }
    // The clock is read again after each wait, so one that ends early is repeated. A frame that is
    // late by less than the limit above skips the loop and keeps the schedule, which lets later
    // frames catch up.
    while (now < due) {
        wait_(due);
        if (cancelled && cancelled()) return;
        now = now_();
    }
}

// ---- Real speed ------------------------------------------------------------------

int16_t RealSpeed = kFalse;

namespace {

int64_t MonotonicNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BackendWait(int64_t due) {
    CurrentBackend().WaitEventsUntil(due);
}

Pacer& TheFramePacer() {
    static Pacer pacer(MonotonicNow, BackendWait);
    return pacer;
}

// The strip of the status bar right of the status icon, empty by design.
void ShowFastForward() {
    const char* caption = FastForward_Active() ? kFastForwardStatus : "";
    if (Emu.Label5.Caption() != caption) Emu.Label5.SetCaption(caption);
}

} // namespace

Pacer& FramePacer() {
    return TheFramePacer();
}

void FramePacer_Use(Pacer::Clock now, Pacer::Wait wait) {
    // An empty function selects the real clock or wait, so passing two empty ones restores normal
    // pacing.
    if (!now) now = MonotonicNow;
    if (!wait) wait = BackendWait;
    TheFramePacer() = Pacer(std::move(now), std::move(wait));
}

void RealSpeed_Load() {
    RealSpeed = Bool16(Ini_Read("Video", "speed") == "real");
    Emu.Menu_Video_RealSpeed.SetChecked(RealSpeed != 0);
}

void Menu_Video_RealSpeed_Click() {
    RealSpeed = Bool16(!RealSpeed);
    Emu.Menu_Video_RealSpeed.SetChecked(RealSpeed != 0);
    Ini_Write("Video", "speed", RealSpeed ? "real" : "host");
    // A running machine is paced from its next frame on.
    if (RealSpeed) FramePacer().Restart();
    ShowFastForward();
}

// ---- Fast-forward ----------------------------------------------------------------

int16_t FastForward = kFalse;

void FastForward_Hold(bool held) {
    // Emu_LostFocus releases even when nothing is held; without this return that would restart the
    // count.
    if (held == (FastForward != 0)) return;
    FastForward = Bool16(held);
    if (!held) FramePacer().Restart();
    ShowFastForward();
}
