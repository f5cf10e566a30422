// The machine's time on the frame loop's time hook and the state commands'
// hooks: movies and rewind share them, and they are set only while one of
// the two needs them, so that with neither nothing of this runs.
#pragma once

// Sets or removes the hooks by whether a movie records or plays and whether
// rewind is on. Movies and rewind call it when either changes.
void Time_UpdateHooks();
