// Run-state flags, video options and display markers shared by the frame
// loop, the loader, the renderers and the commands. Booleans are 16-bit,
// True = -1, False = 0; everything is 0 until the main window's start-up.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;
inline constexpr int16_t Bool16(bool b) { return b ? kTrue : kFalse; }

// ---- Run-state flags --------------------------------------------------------
extern int16_t CyclesPerLine;  // 86: a band of eight lines is 688 cycles
extern int16_t FrameSkip;
extern int16_t StopRequest;
extern int16_t EmuRunning;
extern int16_t RomReady;
extern int16_t DebugOn;
extern int16_t DebugCommand;   // 0 wait, 1 step, 2 run, 3 trace, 4 close

// ---- Video options ------------------------------------------------------------
extern int16_t DoubleBuffer;
extern int16_t Mode2X;
extern int16_t DirtyRects;
extern int16_t UseMask;
// The "doubleb" setting exactly as the start-up read it; Emu_SetupDisplay
// consults this text, not DoubleBuffer.
extern std::string DoubleBSetting;

// ---- Display markers ------------------------------------------------------------
// 18 x 18 blocks of 16 x 16 pixels; element [c][r] (column, row) is stored at
// r * 18 + c. Columns 0-15, rows 0-14 cover the picture; the sprite renderer
// may also mark column 16 and row 15, which the frame copy never clears.
inline constexpr int kDirtyDim = 18;
extern int16_t DirtyGrid[kDirtyDim * kDirtyDim];
inline int16_t& DirtyCell(int c, int r) { return DirtyGrid[r * kDirtyDim + c]; }

extern int16_t RedrawAll;
