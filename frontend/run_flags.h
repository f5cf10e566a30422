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
extern int16_t DebugCommand;   // one of the values below

// What the debug run does before each instruction, by DebugCommand; the
// debugger's buttons 0 to 3 set 1 to 4.
enum DebugCommandValue : int16_t {
    kDebugWait = 0,  // window events run until a button changes the value
    kDebugStep = 1,  // "&Passo": one instruction, then waiting again
    kDebugRun = 2,   // "&Correr": no wait, the display refreshed once per shown frame
    kDebugTrace = 3, // "&BreakPt": no wait, the display refreshed before every instruction
    kDebugClose = 4, // "&Fechar": debugging off before the next instruction
};

// ---- Start-up text of the video options -----------------------------------
// The "doubleb" setting exactly as the start-up read it; Emu_SetupDisplay
// consults this text, not DoubleBuffer.
extern std::string DoubleBSetting;
