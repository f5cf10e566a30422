// Real speed: holds the frame loop to the console's NTSC frame rate,
// 39,375,000 / 655,171 (about 60.0988) frames per second. Off unless the
// user asks for it; the machine then runs as fast as the host allows.
#pragma once

#include <cstdint>
#include <functional>

// A frame's due time on a monotonic clock in nanoseconds, counted from the
// frame a run started or resumed at, so that the long-run rate is exact: the
// time of frame n is start + n * 655,171 / 39,375,000 s, rounded down to a
// nanosecond, never a sum of rounded periods. A host that falls more than a
// frame behind starts counting again from now instead of running a burst of
// frames to catch up.
class Pacer {
  public:
    // now() reads the clock. wait(due) blocks until about `due` or until
    // something needs attention (a window event), whichever comes first; it
    // may return early or late.
    using Clock = std::function<int64_t()>;
    using Wait = std::function<void(int64_t due)>;

    // 315 frames take exactly 655,171 * 8,000 ns.
    static constexpr int64_t kCycleFrames = 315;
    static constexpr int64_t kCycleNs = int64_t{655171} * 8000;

    Pacer(Clock now, Wait wait);

    // The run starts or resumes: its frame 0 is now.
    void Restart();
    // After a frame: waits until that frame's time has come. Returns at once
    // when it has come already, and after any wait from which `cancelled`
    // returns true (the run is stopping, or a new one was started).
    void FrameDone(bool (*cancelled)() = nullptr);

    // The due time of the frame n frames after the last one done (0: that one).
    int64_t DueTime(int64_t n) const;
    // Times counting started again because the host fell behind.
    int64_t Restarts() const { return restarts_; }

  private:
    Clock now_;
    Wait wait_;
    int64_t start_ = 0; // time of frame 0 of the current cycle of 315
    int64_t frame_ = 0; // frames done in the current cycle
    int64_t restarts_ = 0;
};

// ---- Real speed in the desktop program and the runner ---------------------------

// Boolean, True = -1: the frame loop paces. Set from the "Video" / "speed"
// setting at start-up ("real"; anything else, or nothing, is "host") and by
// the "Real &Speed (60 fps)" entry of the Video menu.
extern int16_t RealSpeed;

// The frame loop's pacer: a monotonic clock and the backend's timed event
// wait unless a test has put others in place.
Pacer& FramePacer();
// Replaces the frame loop's clock and wait (nullptr restores the real ones).
void FramePacer_Use(Pacer::Clock now, Pacer::Wait wait);

// Start-up: RealSpeed and the entry's check mark from the settings file.
void RealSpeed_Load();
// The entry's command: toggles RealSpeed and writes "real" or "host".
void Menu_Video_RealSpeed_Click();

// ---- Fast-forward ----------------------------------------------------------------

// Boolean, True = -1: Tab is held, and while real speed is on the frame loop
// runs unpaced. Nothing is kept in the settings.
extern int16_t FastForward;
// Tab pressed or released (or the keyboard lost). On release the pacer counts
// its frames again from that moment, so real speed returns at once, without a
// burst of frames to make up for the fast ones. The status line shows
// kFastForwardStatus while the hold speeds anything up.
void FastForward_Hold(bool held);
// True while the frame loop runs unpaced for the hold.
inline bool FastForward_Active() {
    return RealSpeed && FastForward;
}
inline constexpr const char* kFastForwardStatus = " Fast-forward >>";
