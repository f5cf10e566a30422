#include "frontend/time/rewind.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/run_flags.h"
#include "frontend/time/moviesession.h"
#include "frontend/time/savestate.h"
#include "frontend/time/timekeeper.h"
#include "frontend/video/display.h"
#include "platform/system.h"
#include "ppu/io.h"

namespace {

void WaitOneFrame();

} // namespace

void (*Rewind_WaitForNextFrame)() = WaitOneFrame;

namespace {

// A packed state every 30 frames takes 10 to 20 KB; a minute's 120 of them
// fit in 3 MB with room to spare.
constexpr size_t kArenaBytesPerMinute = size_t{3} << 20;
constexpr size_t kChangeCapacity = size_t{1} << 16;

struct Keyframe {
    int64_t frame = 0;
    uint64_t reads = 0; // joypad reads before it
    uint8_t value = 0;  // what the last of them returned
    size_t at = 0;      // in the arena
    size_t size = 0;
};

// What a joypad read returned, from read number `read` on.
struct Change {
    uint64_t read = 0;
    uint8_t value = 0;
};

// A ring over a vector of fixed size: the oldest at `head`.
template <typename T> struct Ring {
    std::vector<T> items;
    size_t head = 0, count = 0;
    void Reserve(size_t n) {
        items.assign(n, T{});
        head = count = 0;
    }
    bool Full() const { return count == items.size(); }
    T& operator[](size_t i) { return items[(head + i) % items.size()]; }
    T& Oldest() { return items[head]; }
    T& Newest() { return (*this)[count - 1]; }
    void Push(const T& v) {
        if (Full()) PopOldest();
        (*this)[count++] = v;
    }
    void PopOldest() {
        head = (head + 1) % items.size();
        --count;
    }
    void PopNewest() { --count; }
    void Clear() { head = count = 0; }
};

// Everything but the window's events goes to the backend in use; the
// frames run again must not run commands in the middle of them.
class QuietBackend : public Backend {
  public:
    explicit QuietBackend(Backend& real) : real_(real) {}
    void PumpEvents() override {}
    void PumpBandEvents() override {}
    void WaitEvents() override {}
    void WaitEventsUntil(int64_t) override {}
    void CallAfter(int ms, std::function<void()> action) override {
        real_.CallAfter(ms, std::move(action));
    }
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override {
        real_.MessageBox(text, caption, icon);
    }
    [[noreturn]] void EndProgram(int status) override {
        real_.EndProgram(status);
        std::abort(); // the real one does not return
    }
    std::string ProgramFolder() override { return real_.ProgramFolder(); }
    void OpenTextViewer(const std::string& path, std::function<void()> failed) override {
        real_.OpenTextViewer(path, std::move(failed));
    }
    void ShowModal(Window& w) override { real_.ShowModal(w); }
    void Show(Window& w) override { real_.Show(w); }
    void Hide(Window& w) override { real_.Hide(w); }
    int ScreenHeight() override { return real_.ScreenHeight(); }
    void FocusMainWindow() override { real_.FocusMainWindow(); }

  private:
    Backend& real_;
};

struct Quiet {
    Backend& real = CurrentBackend();
    QuietBackend quiet{real};
    Quiet() { SetBackend(&quiet); }
    ~Quiet() { SetBackend(&real); }
};

struct Rewind {
    int minutes = 0;
    bool held = false;
    int backLeft = -1; // Rewind_Back: frames still to show, -1 while held
    bool started = false;
    uint32_t cartridge = 0;
    int64_t frame = 0;
    // Joypad reads as they happen, and as they are given back.
    uint64_t reads = 0;
    uint8_t value = 0;
    bool replaying = false;
    uint64_t replayReads = 0;
    size_t replayCursor = 0;
    uint8_t replayValue = 0;

    std::unique_ptr<uint8_t[]> arena;
    size_t arenaSize = 0;
    size_t writeAt = 0;
    Ring<Keyframe> keys;
    Ring<Change> changes;

    std::unique_ptr<MachineState> state;
    std::vector<uint8_t> packed;
    // The pictures of one block of frames run again, from `picturesFrom`.
    std::vector<uint32_t> pictures;
    size_t pictureSize = 0;
    int64_t picturesFrom = -1;
    int64_t picturesCount = 0;
};
Rewind rewindBuffer;

uint8_t OnRead(uint8_t buttons) {
    Rewind& r = rewindBuffer;
    if (r.replaying) {
        ++r.replayReads;
        while (r.replayCursor < r.changes.count && r.changes[r.replayCursor].read <= r.replayReads)
            r.replayValue = r.changes[r.replayCursor++].value;
        return r.replayValue;
    }
    ++r.reads;
    if (buttons != r.value) {
        // The oldest state needs every change after it: with the changes
        // full, the states they would leave without their reads go first.
        if (r.changes.Full()) {
            const uint64_t dropped = r.changes.Oldest().read;
            while (r.keys.count > 0 && r.keys.Oldest().reads < dropped)
                r.keys.PopOldest();
            r.changes.PopOldest();
        }
        r.changes.Push({r.reads, buttons});
        r.value = buttons;
    }
    return buttons;
}

bool Overlaps(const Keyframe& k, size_t at, size_t size) {
    return k.at < at + size && at < k.at + k.size;
}

void KeepState() {
    Rewind& r = rewindBuffer;
    SaveState_Capture(*r.state);
    SaveState_Encode(*r.state, ROM_PlacedChecksum, r.packed);
    const size_t size = r.packed.size();
    if (size > r.arenaSize) return;
    if (r.writeAt + size > r.arenaSize) r.writeAt = 0;
    while (r.keys.count > 0 && Overlaps(r.keys.Oldest(), r.writeAt, size))
        r.keys.PopOldest();
    // Older than the minutes kept.
    const int64_t oldest = r.frame - int64_t{r.minutes} * 60 * 60;
    while (r.keys.count > 0 && r.keys.Oldest().frame < oldest)
        r.keys.PopOldest();
    std::memcpy(r.arena.get() + r.writeAt, r.packed.data(), size);
    r.keys.Push({r.frame, r.reads, r.value, r.writeAt, size});
    r.writeAt += size;
    // Changes before the oldest state are no longer needed.
    while (r.changes.count > 0 && r.changes.Oldest().read <= r.keys.Oldest().reads &&
           r.changes.count > 1 && r.changes[1].read <= r.keys.Oldest().reads)
        r.changes.PopOldest();
}

// The newest state at or before `frame`; -1 for none.
int64_t KeyFor(int64_t frame) {
    Rewind& r = rewindBuffer;
    for (size_t i = r.keys.count; i-- > 0;)
        if (r.keys[i].frame <= frame) return static_cast<int64_t>(i);
    return -1;
}

Surface& ShownSurface() {
    return Pant[1].Shown ? Pant[1] : Pant[0];
}

// Puts the kept state back and runs `frames` frames after it, with the reads
// given back; `each` runs after the state and after every frame.
template <typename Each> bool RunFrom(const Keyframe& k, int64_t frames, FramePosition& position,
                                      Each each) {
    Rewind& r = rewindBuffer;
    if (SaveState_Decode(r.arena.get() + k.at, k.size, ROM_PlacedChecksum, *r.state) !=
        StateError::None)
        return false;
    Quiet quiet;
    SaveState_Apply(*r.state);
    position = r.state->Position;
    r.replaying = true;
    r.replayReads = k.reads;
    r.replayValue = k.value;
    r.replayCursor = 0;
    while (r.replayCursor < r.changes.count && r.changes[r.replayCursor].read <= k.reads)
        ++r.replayCursor;
    each(0);
    for (int64_t f = 1; f <= frames; ++f) {
        FrameLoop_RunQuietFrame(position);
        each(f);
    }
    r.replaying = false;
    return true;
}

// The pictures of the block that holds `frame`, up to it.
bool PicturesFor(int64_t frame) {
    Rewind& r = rewindBuffer;
    const int64_t key = KeyFor(frame);
    if (key < 0) return false;
    const Keyframe k = r.keys[static_cast<size_t>(key)];
    if (r.picturesFrom == k.frame && frame - k.frame < r.picturesCount) return true;
    Surface& shown = ShownSurface();
    const size_t size = static_cast<size_t>(shown.Width()) * shown.Height();
    const int64_t count = frame - k.frame + 1;
    // Two kept states are at most 30 frames apart (a stretch after a Pause
    // starts with one of its own), so a block has 30 pictures at most.
    if (count > kRewindStateFrames) return false;
    if (r.pictureSize != size) {
        // Once, in one block, on the first rewind (again if the shown
        // surface changes size).
        r.pictures.assign(size * kRewindStateFrames, 0);
        r.pictureSize = size;
    }
    FramePosition position;
    const bool ok = RunFrom(k, count - 1, position, [&](int64_t f) {
        const Surface& s = ShownSurface();
        std::copy(s.Pixels(), s.Pixels() + size,
                  r.pictures.begin() + static_cast<std::ptrdiff_t>(size * static_cast<size_t>(f)));
    });
    r.picturesFrom = ok ? k.frame : -1;
    r.picturesCount = ok ? count : 0;
    return ok;
}

void Show(int64_t frame) {
    Rewind& r = rewindBuffer;
    Surface& shown = ShownSurface();
    const size_t size = static_cast<size_t>(shown.Width()) * shown.Height();
    if (size != r.pictureSize) return;
    const auto from = r.pictures.begin() +
                      static_cast<std::ptrdiff_t>(size * static_cast<size_t>(frame - r.picturesFrom));
    std::copy(from, from + static_cast<std::ptrdiff_t>(size), shown.Pixels());
    shown.Touch();
}

// Goes on from `frame`: the machine as it was then, and nothing after it kept.
void GoOnFrom(int64_t frame) {
    Rewind& r = rewindBuffer;
    const int64_t key = KeyFor(frame);
    if (key < 0) return;
    const Keyframe k = r.keys[static_cast<size_t>(key)];
    FramePosition position;
    if (!RunFrom(k, frame - k.frame, position, [](int64_t) {})) return;
    FrameLoop_SetPosition(position);
    const int64_t back = r.frame - frame;
    r.frame = frame;
    r.reads = r.replayReads;
    r.value = r.replayValue;
    while (r.keys.count > 0 && r.keys.Newest().frame > frame)
        r.keys.PopNewest();
    while (r.changes.count > 0 && r.changes.Newest().read > r.reads)
        r.changes.PopNewest();
    if (r.keys.count > 0) {
        const Keyframe& newest = r.keys.Newest();
        r.writeAt = newest.at + newest.size;
    }
    r.picturesFrom = -1;
    MovieSession_Rewound(back);
}

bool KeepsRewinding() {
    const Rewind& r = rewindBuffer;
    return r.held && !StopRequest && !FrameLoop_StartPending();
}

// At a point between frames with the key held: the frames before this one,
// newest first, one a frame's time, until the key is let go.
void RunBackwards() {
    Rewind& r = rewindBuffer;
    if (r.keys.count == 0) return;
    int64_t shown = r.frame;
    while (KeepsRewinding()) {
        const int64_t target = shown - 1;
        if (target >= r.keys.Oldest().frame && PicturesFor(target)) {
            Show(target);
            shown = target;
        }
        Rewind_WaitForNextFrame();
        // A click's frames: the last one shown for its frame's time too.
        if (r.backLeft > 0 && --r.backLeft == 0) {
            r.held = false;
            r.backLeft = -1;
        }
    }
    if (shown != r.frame) GoOnFrom(shown);
}

void WaitOneFrame() {
    using Clock = std::chrono::steady_clock;
    const auto due = Clock::now() + std::chrono::nanoseconds(1'000'000'000 / 60);
    const int64_t dueNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    while (Clock::now() < due && KeepsRewinding())
        CurrentBackend().WaitEventsUntil(dueNs);
}

void Start() {
    Rewind& r = rewindBuffer;
    r.started = true;
    r.cartridge = ROM_PlacedChecksum;
    KeepState();
}

} // namespace

void Rewind_TimePoint(TimePoint point) {
    Rewind& r = rewindBuffer;
    if (r.minutes == 0 || r.replaying) return;
    switch (point) {
    case TimePoint::LoopBegins:
        // Reset and Load ROM start a loop while one runs; a cartridge
        // placed while paused is told by its image.
        if (FrameLoop_Depth() > 1 || (r.started && r.cartridge != ROM_PlacedChecksum))
            Rewind_Clear();
        if (!r.started) {
            Start();
        } else {
            // A new stretch after a Pause: the frame it cut short is not kept.
            ++r.frame;
            KeepState();
        }
        break;
    case TimePoint::FrameEnded:
        if (!r.started) {
            Start();
            break;
        }
        ++r.frame;
        if (r.frame % kRewindStateFrames == 0) KeepState();
        if (r.held && MovieSession_Mode() != MovieMode::Playing) RunBackwards();
        break;
    case TimePoint::LoopsEnded: break;
    }
}

void Rewind_SetMinutes(int minutes) {
    Rewind& r = rewindBuffer;
    minutes = std::clamp(minutes, 0, 24 * 60);
    r.minutes = minutes;
    if (minutes == 0) {
        r.arena.reset();
        r.arenaSize = 0;
        r.keys.Reserve(0);
        r.changes.Reserve(0);
        r.state.reset();
        r.packed = {};
        r.pictures = {};
        r.pictureSize = 0;
        Pad_ReadHook = nullptr;
    } else {
        // Reserved, not touched: the pages are the system's until written.
        r.arenaSize = kArenaBytesPerMinute * static_cast<size_t>(minutes);
        r.arena.reset(new uint8_t[r.arenaSize]);
        r.keys.Reserve(static_cast<size_t>(minutes) * 60 * 60 / kRewindStateFrames + 64);
        r.changes.Reserve(kChangeCapacity);
        if (!r.state) r.state = std::make_unique<MachineState>();
        r.packed.reserve(64 * 1024);
        Pad_ReadHook = OnRead;
    }
    Rewind_Clear();
    Time_UpdateHooks();
}

int Rewind_Minutes() {
    return rewindBuffer.minutes;
}

void Rewind_Hold(bool held) {
    rewindBuffer.held = held && rewindBuffer.minutes > 0;
    rewindBuffer.backLeft = -1;
}

bool Rewind_Held() {
    return rewindBuffer.held;
}

void Rewind_Back(int frames) {
    if (rewindBuffer.minutes == 0 || frames <= 0) return;
    rewindBuffer.held = true;
    rewindBuffer.backLeft = frames;
}

void Rewind_Clear() {
    Rewind& r = rewindBuffer;
    r.started = false;
    r.frame = 0;
    r.reads = 0;
    r.value = 0;
    r.writeAt = 0;
    r.keys.Clear();
    r.changes.Clear();
    r.picturesFrom = -1;
}

int64_t Rewind_FramesKept() {
    Rewind& r = rewindBuffer;
    return r.keys.count == 0 ? 0 : r.frame - r.keys.Oldest().frame;
}

size_t Rewind_BytesKept() {
    Rewind& r = rewindBuffer;
    size_t bytes = r.changes.count * sizeof(Change);
    for (size_t i = 0; i < r.keys.count; ++i)
        bytes += r.keys[i].size;
    return bytes;
}

size_t Rewind_BytesReserved() {
    Rewind& r = rewindBuffer;
    return r.arenaSize + r.keys.items.size() * sizeof(Keyframe) +
           r.changes.items.size() * sizeof(Change);
}
