// The screen surfaces of the main window and the video options' commands.
#pragma once

#include "platform/surface.h"

// Pant[0] is the shown screen the renderers draw on (256 x 240 picture at its
// top-left); Pant[1] is the hidden target of the frame copy, large enough for
// the 2x copy. Sprite is the sprite renderer's save area.
extern Surface Pant[2];
extern Surface Sprite;

void Emu_SetupDisplay();
// Copies the drawn picture into Pant[1] by the video options.
void Emu_FrameCopy();

void Menu_Video_DobleBuff_Click();
void Menu_Video_Mask_Click();
void Menu_Video_Modo2X_Click();
void Menu_Video_Dirty_Click();
