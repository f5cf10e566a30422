// The main window Emu: its events and commands. The controls themselves are
// in frontend/mainwindow_layout.h.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/mainwindow_layout.h"

// Events
void Emu_Load();
void Emu_QueryUnload();
void Emu_KeyDown(int16_t keyCode, int16_t shift);
void Emu_KeyUp(int16_t keyCode, int16_t shift);
void Emu_KeyPress(int16_t keyAscii);
// Focus left the main window: every joypad button is released.
void Emu_LostFocus();
// A key pressed in the main window that runs an entry of its menus (F5,
// Ctrl+L, 1 ... 9: the entries' shortcuts). True when the key is one,
// whether or not its entry ran: a disabled entry runs nothing, and neither
// does a press that a held key repeats (`repeat`), so that a command acts
// once per press. The frame-skip keys are not among them: they repeat.
bool Emu_CommandKey(int16_t keyCode, int16_t shift, bool repeat);
// Whether the key pressed is one of those.
bool Emu_IsCommandKey(int16_t keyCode, int16_t shift);

// Commands
void Menu_File_Open_Click();
// The Load ROM command with the file at `path` chosen as if in the browser
// and its open button clicked: the way in for the command line and drops.
void Emu_OpenFile(const std::string& path);
void Menu_Free_Click();
void Menu_File_Exit_Click();
void Menu_Emu_Start_Click();
void Menu_Emu_Pause_Click();
void Menu_Emu_Reset_Click();
void menu_help_disabled_Click();
void Menu_Help_Keys_Click();
void Menu_Help_About_Click();
