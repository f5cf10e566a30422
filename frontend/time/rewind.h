// Rewind: while Backspace is held the picture runs backwards, 60 frames a
// second, from the newest frame to the oldest kept; on release the game goes
// on from the frame shown.
//
// What is kept: a state every 30 frames (packed, in one ring of memory
// reserved when rewind is turned on) and every joypad read since the oldest
// of them, as the changes of what the reads returned. To show frame n the
// state before it is put back and the frames up to n run again, quietly,
// with the reads given back as they were, so the pictures are exactly those
// that were shown; going back through a block of 30 frames runs them once
// and shows their pictures from the newest. Nothing is written to a file.
//
// The kept frames are emptied when another cartridge is placed, when a loop
// starts while another runs (Reset, Load ROM), and on a state load. A Pause
// in the middle of a frame cuts that frame short; the frames after it start
// a new stretch (with a state of its own), and rewinding across the Pause
// shows the last whole frame before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/frameloop.h"

inline constexpr int kRewindDefaultMinutes = 10;
inline constexpr int kRewindStateFrames = 30;

// Minutes kept, from "[Rewind] minutes=" at start-up; 0 turns rewind off
// (nothing kept, nothing reserved, no hook set). Empties what is kept.
void Rewind_SetMinutes(int minutes);
int Rewind_Minutes();

// Backspace, or the "Rewind" entry: held, the game runs backwards from the
// next point between frames; released, it goes on from the frame shown.
void Rewind_Hold(bool held);
bool Rewind_Held();
// Goes back up to `frames` frames shown one by one, then goes on (a click
// on the "Rewind" entry).
void Rewind_Back(int frames);

void Rewind_Clear();
// Frames that can be gone back now, and the memory that keeps them.
int64_t Rewind_FramesKept();
size_t Rewind_BytesKept();
size_t Rewind_BytesReserved();

// Waits between two frames shown while rewinding: by default until a
// frame's time has passed, running window events. Tests replace it.
extern void (*Rewind_WaitForNextFrame)();

// For the time keeper (frontend/time/timekeeper.h).
void Rewind_TimePoint(TimePoint point);
