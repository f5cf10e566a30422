#include "frontend/time/moviesession.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/frameloop.h"
#include "frontend/loadrom.h"
#include "frontend/run_flags.h"
#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "frontend/time/timekeeper.h"
#include "platform/system.h"
#include "ppu/io.h"

void (*MovieSession_Ended)(MovieEnd) = nullptr;

namespace {

// A state saved while recording, with the movie as it stood then.
struct SavedPoint {
    uint32_t checksum = 0; // SaveState_MachineChecksum of the state as saved
    int64_t frame = 0;
    FramePosition position; // the loop's carries at that frame's end
    std::vector<uint8_t> input;
    std::vector<MovieCheckpoint> checkpoints;
};

struct Session {
    MovieMode mode = MovieMode::Off;
    bool startPending = false;
    bool stopPending = false;
    bool fromPowerOn = false;
    std::unique_ptr<MachineState> start; // to put in place when starting
    Movie movie;       // the recording, or the movie played
    int64_t frame = 0; // frames run since the movie's start
    uint8_t latch = 0; // what the game reads this frame
    int64_t desync = -1;
    uint32_t frameEndChecksum = 0;
    // The machine at the end of the last frame (or the start).
    std::unique_ptr<MachineState> frameEnd;
    std::unique_ptr<MachineState> scratch;
    std::vector<SavedPoint> saved;
};
Session movieSession;

void Attach() {
    Time_UpdateHooks();
}

void Detach() {
    Session& s = movieSession;
    Pad_Port = &Pad_Buttons;
    s.mode = MovieMode::Off;
    s.startPending = false;
    s.stopPending = false;
    s.start.reset();
    s.saved.clear();
    Time_UpdateHooks();
}

// The machine now, as a frame's end holds it: with the running loop's
// carries when it stands between frames, else with those of the last end.
void KeepFrameEnd() {
    Session& s = movieSession;
    const FramePosition before = s.frameEnd->Position;
    SaveState_Capture(*s.frameEnd);
    if (!FrameLoop_BetweenFrames()) s.frameEnd->Position = before;
    s.frameEndChecksum = SaveState_MachineChecksum(*s.frameEnd);
}

void Latch() {
    Session& s = movieSession;
    if (s.mode == MovieMode::Recording) {
        s.latch = Pad_Buttons;
        if (static_cast<int64_t>(s.movie.input.size()) == s.frame) {
            s.movie.input.push_back(s.latch);
        } else {
            s.movie.input[static_cast<size_t>(s.frame)] = s.latch;
        }
    } else {
        s.latch = s.movie.input[static_cast<size_t>(s.frame)];
    }
    Pad_Port = &s.latch;
}

// The recording ends at the last frame's end, which carries a checkpoint
// of its own unless a 60th frame's did.
void FinishRecording() {
    Session& s = movieSession;
    if (s.startPending) {
        s.movie = Movie{};
        return;
    }
    s.movie.input.resize(static_cast<size_t>(s.frame));
    if (s.movie.checkpoints.empty() || s.movie.checkpoints.back().frame != s.frame)
        s.movie.checkpoints.push_back({s.frame, s.frameEndChecksum});
}

void End(MovieEnd why) {
    Session& s = movieSession;
    if (s.mode == MovieMode::Recording) FinishRecording();
    Detach();
    if (MovieSession_Ended) MovieSession_Ended(why);
}

// Starts a pending recording or playback here.
void Begin() {
    Session& s = movieSession;
    s.startPending = false;
    if (s.start) {
        SaveState_Apply(*s.start);
        s.frameEnd = std::move(s.start);
        s.frameEndChecksum = SaveState_MachineChecksum(*s.frameEnd);
        if (FrameLoop_BetweenFrames()) FrameLoop_SetPosition(s.frameEnd->Position);
    } else {
        s.frameEnd->Position = {};
        KeepFrameEnd();
    }
    s.frame = 0;
    s.desync = -1;
    if (s.mode == MovieMode::Recording) {
        Movie& m = s.movie;
        m = Movie{};
        m.program = QUILLARO_VERSION;
        m.cartridge = ROM_LoadedName;
        m.cartridgeChecksum = ROM_PlacedChecksum;
        m.fromPowerOn = s.fromPowerOn;
        SaveState_Encode(*s.frameEnd, ROM_PlacedChecksum, m.startState);
        m.input.reserve(60 * 60 * 10);
    }
    if (s.mode == MovieMode::Playing && s.movie.input.empty()) {
        End(MovieEnd::Finished);
        return;
    }
    Latch();
}

// The end of a frame: the checkpoint, then the next frame's buttons.
void FrameEnded() {
    Session& s = movieSession;
    ++s.frame;
    KeepFrameEnd();
    if (s.mode == MovieMode::Recording) {
        if (s.frame % kMovieCheckpointFrames == 0)
            s.movie.checkpoints.push_back({s.frame, s.frameEndChecksum});
        Latch();
        return;
    }
    const int64_t length = static_cast<int64_t>(s.movie.input.size());
    if (Movie_IsCheckpoint(s.frame, length)) {
        for (const MovieCheckpoint& c : s.movie.checkpoints) {
            if (c.frame != s.frame) continue;
            if (c.checksum != s.frameEndChecksum) {
                s.desync = s.frame;
                End(MovieEnd::Desync);
                return;
            }
        }
    }
    if (s.frame >= length) {
        End(MovieEnd::Finished);
        return;
    }
    Latch();
}

} // namespace

void MovieSession_TimePoint(TimePoint point) {
    Session& s = movieSession;
    if (s.mode == MovieMode::Off) return;
    if (s.startPending) {
        Begin();
        return;
    }
    switch (point) {
    case TimePoint::FrameEnded:
        if (s.stopPending) {
            ++s.frame;
            KeepFrameEnd();
            End(MovieEnd::Stopped);
            return;
        }
        FrameEnded();
        break;
    case TimePoint::LoopBegins: {
        // Resumed on the frame's end that a Pause put back: the loop's
        // carries as they were. Anything else changed the machine.
        SaveState_Capture(*s.scratch);
        s.scratch->Position = s.frameEnd->Position;
        if (SaveState_MachineChecksum(*s.scratch) != s.frameEndChecksum) {
            End(MovieEnd::Interrupted);
            return;
        }
        FrameLoop_SetPosition(s.frameEnd->Position);
        Latch(); // keys changed while paused count for the frame to come
        break;
    }
    case TimePoint::LoopsEnded:
        // Stopped in the middle of a frame: the frame runs again from its
        // start, so what a state saved now holds is a frame's end.
        SaveState_Apply(*s.frameEnd);
        break;
    }
}

namespace {

uint32_t Checksum(const MachineState& state) {
    return SaveState_MachineChecksum(state);
}

const SavedPoint* FindSaved(const MachineState& state) {
    const uint32_t sum = Checksum(state);
    for (const SavedPoint& p : movieSession.saved)
        if (p.checksum == sum) return &p;
    return nullptr;
}

} // namespace

bool MovieSession_LoadGate(const MachineState& state) {
    Session& s = movieSession;
    if (s.mode == MovieMode::Playing) {
        MsgBox("A state cannot be loaded while a movie plays.\nStop the movie first; the game is "
               "left as it was.",
               kAppTitle, MsgIcon::Exclamation);
        return false;
    }
    if (s.mode == MovieMode::Recording && !s.startPending && !FindSaved(state)) {
        MsgBox("This state was not saved during the movie being recorded, so loading it would "
               "break the movie.\nThe game is left as it was.",
               kAppTitle, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

void MovieSession_Saved(const MachineState& state) {
    Session& s = movieSession;
    if (s.mode != MovieMode::Recording || s.startPending) return;
    // Saved on a stopped machine, the state has no carries of its own; the
    // frame's end it is has them.
    MachineState& probe = *s.scratch;
    probe = state;
    probe.Position = s.frameEnd->Position;
    if (Checksum(probe) != s.frameEndChecksum) return;
    SavedPoint p;
    p.checksum = Checksum(state);
    p.frame = s.frame;
    p.position = s.frameEnd->Position;
    p.input.assign(s.movie.input.begin(), s.movie.input.begin() + static_cast<ptrdiff_t>(s.frame));
    p.checkpoints = s.movie.checkpoints;
    for (SavedPoint& old : s.saved) {
        if (old.checksum == p.checksum) {
            old = std::move(p);
            return;
        }
    }
    s.saved.push_back(std::move(p));
}

void MovieSession_Loaded(const MachineState& state) {
    Session& s = movieSession;
    if (s.mode != MovieMode::Recording || s.startPending) return;
    const SavedPoint* p = FindSaved(state);
    if (!p) return; // refused by the gate
    s.movie.input = p->input;
    s.movie.checkpoints = p->checkpoints;
    s.frame = p->frame;
    ++s.movie.rerecords;
    *s.frameEnd = state;
    s.frameEnd->Position = p->position;
    s.frameEndChecksum = Checksum(*s.frameEnd);
    if (FrameLoop_BetweenFrames()) FrameLoop_SetPosition(p->position);
    Latch();
}

void MovieSession_Rewound(int64_t frames) {
    Session& s = movieSession;
    if (s.mode != MovieMode::Recording || s.startPending || frames <= 0) return;
    s.frame = std::max<int64_t>(0, s.frame - frames);
    s.movie.input.resize(static_cast<size_t>(s.frame));
    while (!s.movie.checkpoints.empty() && s.movie.checkpoints.back().frame > s.frame)
        s.movie.checkpoints.pop_back();
    ++s.movie.rerecords;
    KeepFrameEnd();
    Latch();
}

namespace {

void Prepare(MovieMode mode) {
    Session& s = movieSession;
    if (s.mode != MovieMode::Off) MovieSession_Stop();
    if (!s.frameEnd) s.frameEnd = std::make_unique<MachineState>();
    if (!s.scratch) s.scratch = std::make_unique<MachineState>();
    s.mode = mode;
    s.desync = -1;
    s.frame = 0;
    Attach();
    // While a loop runs, the start waits for the next time hook: also when
    // asked between frames, where the hook of this point may still come.
    if (FrameLoop_Depth() > 0) {
        s.startPending = true;
    } else {
        Begin();
    }
}

} // namespace

MovieMode MovieSession_Mode() {
    return movieSession.mode;
}

int64_t MovieSession_Frame() {
    return movieSession.frame;
}

int64_t MovieSession_Length() {
    return static_cast<int64_t>(movieSession.movie.input.size());
}

uint32_t MovieSession_Rerecords() {
    return movieSession.movie.rerecords;
}

void MovieSession_Record(bool fromPowerOn, const MachineState* start) {
    Session& s = movieSession;
    s.fromPowerOn = fromPowerOn;
    s.start = start ? std::make_unique<MachineState>(*start) : nullptr;
    Prepare(MovieMode::Recording);
}

void MovieSession_Play(const Movie& movie) {
    Session& s = movieSession;
    auto start = std::make_unique<MachineState>();
    if (SaveState_Decode(movie.startState.data(), movie.startState.size(), ROM_PlacedChecksum,
                         *start) != StateError::None)
        return; // Movie_Read checked it
    s.movie = movie;
    s.start = std::move(start);
    Prepare(MovieMode::Playing);
}

void MovieSession_Stop() {
    Session& s = movieSession;
    if (s.mode == MovieMode::Off) return;
    if (s.mode == MovieMode::Recording) FinishRecording();
    Detach();
}

void MovieSession_StopAtFrameEnd() {
    Session& s = movieSession;
    if (s.mode == MovieMode::Off) return;
    if (FrameLoop_Depth() > 0 && !s.startPending) {
        s.stopPending = true;
        return;
    }
    MovieSession_Stop();
    if (MovieSession_Ended) MovieSession_Ended(MovieEnd::Stopped);
}

const Movie& MovieSession_Recorded() {
    return movieSession.movie;
}

int64_t MovieSession_DesyncFrame() {
    return movieSession.desync;
}
