#include "frontend/video/note.h"

#include "frontend/mainwindow_layout.h"
#include "platform/system.h"

namespace {

// Counts the notes shown and hidden: a timer hides the note only if
// nothing was shown or hidden since it was started.
unsigned noteGeneration = 0;

} // namespace

void Note_Show(const std::string& text) {
    Emu.lblnote.SetCaption(text);
    Emu.lblnote.SetVisible(true);
    const unsigned mine = ++noteGeneration;
    CurrentBackend().CallAfter(kNoteMilliseconds, [mine] {
        if (mine == noteGeneration) Note_Hide();
    });
}

void Note_Hide() {
    ++noteGeneration;
    Emu.lblnote.SetVisible(false);
}
