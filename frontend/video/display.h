// Setting up and copying the screens (their state is ppu/screen.h), and the
// video options' commands.
#pragma once

#include "ppu/screen.h"

void Emu_SetupDisplay();
// Copies the drawn picture into Pant[1] by the video options.
void Emu_FrameCopy();

void Menu_Video_DobleBuff_Click();
void Menu_Video_Mask_Click();
void Menu_Video_Modo2X_Click();
void Menu_Video_Dirty_Click();
