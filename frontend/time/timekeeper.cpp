/*
 * Passes the frame loop's time points and the state commands' loads and saves on to the movie
 * session and to rewind. The hooks are set together when either is on, so each handler checks
 * again which of the two is active.
 */
#include "frontend/time/timekeeper.h"

#include "frontend/frameloop.h"
#include "frontend/time/moviesession.h"
#include "frontend/time/rewind.h"
#include "frontend/time/statecommands.h"

namespace {

// The movie first: it takes the next frame's buttons, which the frames that
// rewind keeps then read.
void TimeHook(TimePoint point) {
    if (MovieSession_Mode() != MovieMode::Off) MovieSession_TimePoint(point);
    if (Rewind_Minutes() > 0) Rewind_TimePoint(point);
}

bool LoadGate(const MachineState& state) {
    return MovieSession_Mode() == MovieMode::Off || MovieSession_LoadGate(state);
}

void Saved(const MachineState& state) {
    if (MovieSession_Mode() != MovieMode::Off) MovieSession_Saved(state);
}

void Loaded(const MachineState& state) {
    if (MovieSession_Mode() != MovieMode::Off) MovieSession_Loaded(state);
    // Frames kept before the load do not lead up to the loaded state, so rewind starts afresh.
    Rewind_Clear();
}

} // namespace

void Time_UpdateHooks() {
    const bool on = MovieSession_Mode() != MovieMode::Off || Rewind_Minutes() > 0;
    FrameLoop_SetTimeHook(on ? TimeHook : nullptr);
    SaveState_LoadGate = on ? LoadGate : nullptr;
    SaveState_SavedHook = on ? Saved : nullptr;
    SaveState_LoadedHook = on ? Loaded : nullptr;
}
