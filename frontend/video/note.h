// The short note over the picture in the main window ("State 3 saved",
// "Saved NAME.png"): Emu.lblnote, shown for kNoteMilliseconds after the
// last note. The view only mirrors the label, so the note shows wherever
// the picture does, full screen included.
#pragma once

#include <string>

// How long a note stays up after it was last shown.
inline constexpr int kNoteMilliseconds = 2000;

// Shows `text` and hides it kNoteMilliseconds later; a note shown meanwhile
// replaces the text and starts the time again.
void Note_Show(const std::string& text);
// Hides the note at once; a timer still running then does nothing.
void Note_Hide();
