// Run-state flags shared by the frame loop, the loader and the commands.
// Booleans are 16-bit (platform/bool16.h); everything is 0 until the main
// window's start-up. The screens, video options and display markers that the
// renderers draw with are ppu/screen.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bool16.h"
#include "ppu/screen.h"

// ---- Run-state flags --------------------------------------------------------
extern int16_t CyclesPerLine;  // 86: a band of eight lines is 688 cycles
extern int16_t FrameSkip;
extern int16_t StopRequest;
extern int16_t EmuRunning;
extern int16_t RomReady;
extern int16_t DebugOn;
extern int16_t DebugCommand;   // 0 wait, 1 step, 2 run, 3 trace, 4 close

// ---- Start-up text of the video options -----------------------------------
// The "doubleb" setting exactly as the start-up read it; Emu_SetupDisplay
// consults this text, not DoubleBuffer.
extern std::string DoubleBSetting;
