// The frame loop: bands of eight scan lines, vertical blank, NMI, drawing,
// the sprite-0 flag, and window events after every band.
#pragma once

// Runs until StopRequest is found set at the end of a band. Entering it from
// a command while a loop runs starts a nested run on top of the running one;
// a single Pause ends them all, each at the end of its band.
void Emu_FrameLoop();
void Emu_ClearScreens();
