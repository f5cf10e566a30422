// The frame loop: bands of eight scan lines, vertical blank, NMI, drawing,
// the sprite-0 flag, and window events after every band.
#pragma once

#include <cstdint>

// Runs until StopRequest is found set at the end of a band. Entering it from
// a command while a loop runs starts a nested run on top of the running one;
// a single Pause ends them all, each at the end of its band. A nested entry
// does the entry steps at once and returns to its command; the new run starts
// when the event pump that ran the command returns (frameloop.cpp explains).
void Emu_FrameLoop();
void Emu_ClearScreens();

// Called after the scan-line advance of every band with the new scan line
// (0 to 248); it may set StopRequest, and must not enter the loop. nullptr
// removes it. For the headless runner and tests.
void FrameLoop_SetBandObserver(void (*observer)(int scanLine));
// Frames ended (scan line 8 reached) by every loop since the program
// started; read by measuring tools from outside the process, so it is a
// plain variable.
extern uint64_t FrameLoop_FramesEnded;

// Number of frame loops running, nested and not yet begun ones included.
int FrameLoop_Depth();
// True when a loop has been entered from a command and has not run its first
// band yet, because the command that entered it has not returned.
bool FrameLoop_StartPending();
// Loop records held in memory: identical suspended loops share one record, so
// this stays small however deep the nesting.
int FrameLoop_StoredRecords();

// ---- Between frames ------------------------------------------------------------
// A point between two frames of a running loop: when a loop begins, before
// its first band, and at the end of every band that reaches scan line 0,
// after the band observer. Nothing of the machine changes from there until
// the next band runs, so the machine can be taken or replaced whole there.
//
// The hook runs at each such point (nullptr removes it), and once more when
// the last loop has ended (a Pause in the middle of a frame), with no loop
// running. It may show message boxes; a loop it starts runs first, as one
// started in an event pump does.
void FrameLoop_SetBetweenFramesHook(void (*hook)());
// The machine's time (movies, frontend/time/) at the same points, before the
// hook above, told which point it is: a loop begins, a frame has ended (scan
// line 0), or the last loop has ended (no loop running). A loop it starts
// runs first, as above.
enum class TimePoint { LoopBegins, FrameEnded, LoopsEnded };
void FrameLoop_SetTimeHook(void (*hook)(TimePoint point));

// What the running loop carries from one frame to the next. At a point
// between frames its scan line is 0, so that is not kept.
struct FramePosition {
    int16_t FrameCount = 0;  // frames since the last shown one
    int16_t CycleCarry = 0;  // the processor's overshoot of the last band
    int32_t DebugBudget = 0; // the debug run's carry
    bool operator==(const FramePosition&) const = default;
};
// True while a loop runs and stands between frames: inside the hook, or
// inside the band observer at scan line 0.
bool FrameLoop_BetweenFrames();
// The running loop's position between frames; a loop that is not running
// starts again from the start (all 0) when it is entered.
FramePosition FrameLoop_Position();
// Sets the running loop's position; only between frames, ignored elsewhere.
void FrameLoop_SetPosition(const FramePosition& position);

// One frame of the machine from a point between frames to the next, as the
// loop runs it but with nothing else: no window events, observers, hooks,
// real speed or debugger, and FrameLoop_FramesEnded is not counted. For
// rewind, which runs frames again to show them. The caller keeps window
// events from running meanwhile (the tile-cache rebuild pumps them).
void FrameLoop_RunQuietFrame(FramePosition& position);
