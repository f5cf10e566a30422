// Joypad 1 driven by the keyboard and by gamepads at once. Each source keeps
// its own bits and Pad_Buttons holds both: a key released does not release a
// button still held on a pad, and the other way round.
//
// The keyboard's handlers (Emu_KeyDown, Emu_KeyUp, Emu_LostFocus) work on
// Pad_Buttons itself; run between JoypadSources_BeginKeyboard and
// JoypadSources_EndKeyboard, they see the keyboard's bits only. With no pad
// holding anything, both calls leave Pad_Buttons exactly as it was.
#pragma once

#include <cstdint>

// Pad_Buttons becomes the keyboard's share of it.
void JoypadSources_BeginKeyboard();
// Pad_Buttons becomes the keyboard's share, as the handler left it, and the pads'.
void JoypadSources_EndKeyboard();
// The gamepads' bits (the OR of every pad), in Pad_Buttons' order.
void JoypadSources_SetPads(uint8_t bits);
uint8_t JoypadSources_Pads();
