// The desktop program's commands of the machine's time, at the end of the
// "&Machine" menu: "Rewind" (Backspace held), and the "Movie" submenu with
// Record Movie..., Play Movie... and Stop Movie. While a movie records or
// plays, the status line shows "REC 1234" or "PLAY 1234 / 5000" (in full
// screen, the note over the picture does), refreshed four times a second.
#pragma once

#include <string>

void Menu_Emu_Rewind_Click();
void Menu_Emu_RecordMovie_Click();
void Menu_Emu_PlayMovie_Click();
void Menu_Emu_StopMovie_Click();

// The entries follow the cartridge's: enabled once one is started, disabled
// after Free ROM; within that, each only when it can act.
void TimeCommands_EnableEntries(bool enabled);

// The "[Rewind] minutes=" setting: a whole number of minutes from 0 (off)
// to 1440; missing or anything else is kRewindDefaultMinutes.
int TimeCommands_RewindMinutes(const std::string& setting);

// $XDG_DATA_HOME/quillaro/movies (or ~/.local/share/quillaro/movies): where
// Record Movie... and Play Movie... start.
std::string Movie_Folder();

// Frames a click on "Rewind" goes back: one second.
inline constexpr int kRewindClickFrames = 60;
