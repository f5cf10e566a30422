// The eight named palettes of the (hidden) Video submenu. They change no colour.
#pragma once

#include <string>

// Command of menu_palN, N = 1..8.
void menu_pal_Click(int n);
// The settings value of entry N ("vsexcite", "lcd", ...).
const char* Palette_SettingsValue(int n);
