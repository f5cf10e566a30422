/*
 * Gives the shared run-state flags their storage and their zero starting values.
 */
#include "frontend/run_flags.h"

int16_t CyclesPerLine = 0;
int16_t FrameSkip = 0;
int16_t StopRequest = kFalse;
int16_t EmuRunning = kFalse;
int16_t RomReady = kFalse;
int16_t DebugOn = kFalse;
int16_t DebugCommand = 0;

std::string DoubleBSetting;
