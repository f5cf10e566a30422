/*
 * Defines the run flags, video options and dirty markers; until other code sets them they are
 * zero, kFalse or empty.
 */
#include "frontend/state.h"

int16_t CyclesPerLine = 0;
int16_t FrameSkip = 0;
int16_t StopRequest = kFalse;
int16_t EmuRunning = kFalse;
int16_t RomReady = kFalse;
int16_t DebugOn = kFalse;
int16_t DebugCommand = 0;

int16_t DoubleBuffer = kFalse;
int16_t Mode2X = kFalse;
int16_t DirtyRects = kFalse;
int16_t UseMask = kFalse;
std::string DoubleBSetting;

int16_t DirtyGrid[kDirtyDim * kDirtyDim] = {};
int16_t RedrawAll = kFalse;
