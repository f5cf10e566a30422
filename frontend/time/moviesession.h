// Recording and playing a movie (frontend/time/movie.h) on the frame loop's
// points between frames.
//
// While a movie records or plays, the game reads joypad 1 through a latch
// (Pad_Port) that takes its buttons only between frames: from Pad_Buttons
// while recording, from the movie while playing. So a key pressed in the
// middle of a frame reaches the game at the next frame on both sides, and a
// replay sees exactly what the recording saw. With no movie, Pad_Port is
// Pad_Buttons and nothing of this runs.
//
// The machine's time must also stay the movie's: each frame's end is kept
// (the machine whole, the loop's carries with it), a Pause in the middle of
// a frame puts that frame's start back (the rest of the frame runs again
// when the game resumes, as it would have without the Pause), and a loop
// that begins on a machine changed by something else (Reset, another
// cartridge, a palette's Reset) ends the movie. States saved while
// recording are remembered with the movie up to their frame: loading one
// of them takes the recording back to that frame (a rerecord); any other
// state is refused while recording, and every state while playing.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/frameloop.h"
#include "frontend/time/movie.h"

struct MachineState;

enum class MovieMode { Off, Recording, Playing };
enum class MovieEnd {
    Finished,    // playback reached the movie's last frame
    Desync,      // playback found the machine differing at a checkpoint
    Interrupted, // the machine was changed outside the movie
    Stopped,     // MovieSession_StopAtFrameEnd reached the frame's end
};

MovieMode MovieSession_Mode();
// Frames of the movie run so far; while playing, its length too.
int64_t MovieSession_Frame();
int64_t MovieSession_Length();
uint32_t MovieSession_Rerecords();

// Starts recording: at the next point between frames while a loop runs,
// else at once, from the machine as it is or from `start` put in place
// first (the runner's --load-state). `fromPowerOn` is what the header says.
void MovieSession_Record(bool fromPowerOn, const MachineState* start = nullptr);
// Plays a movie that Movie_Read accepted for the placed cartridge: its start
// is put in place at the next point between frames, or at once.
void MovieSession_Play(const Movie& movie);
// Ends recording or playing; a recording ends at the last frame's end.
void MovieSession_Stop();
// While a loop runs: ends it at the end of this frame (MovieSession_Ended
// then runs with Stopped), so that a state saved in the same frame is the
// movie's last. Otherwise at once, as MovieSession_Stop.
void MovieSession_StopAtFrameEnd();
// The recording, as far as it has got; after Stop, the whole of it.
const Movie& MovieSession_Recorded();
// While playing and after a desync: the first checkpoint that failed, -1
// for none.
int64_t MovieSession_DesyncFrame();
// Runs when the session ends by itself (not by Stop), at the point between
// frames where it ended; a recording so ended is in MovieSession_Recorded.
extern void (*MovieSession_Ended)(MovieEnd why);

// For the time keeper (frontend/time/timekeeper.h), which runs them from the
// frame loop's and the state commands' hooks while a movie records or plays.
void MovieSession_TimePoint(TimePoint point);
bool MovieSession_LoadGate(const MachineState& state);
void MovieSession_Saved(const MachineState& state);
void MovieSession_Loaded(const MachineState& state);
// Rewind went back `frames` frames while recording: the recording goes back
// with it (a rerecord), and goes on from the machine as it is now.
void MovieSession_Rewound(int64_t frames);
