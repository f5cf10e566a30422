#include "frontend/video/palette.h"

#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "settings/ini.h"

namespace {

struct PaletteRow {
    const char* label; // lblpal's caption
    const char* value; // stored under "Video" / "palette"
};

constexpr PaletteRow kPalettes[8] = {
    {" VS Excite Bike", "vsexcite"}, {" LCD Screen", "lcd"},
    {" Black && White", "bw"},       {" Red", "red"},
    {" Pellwort", "pellwort"},       {" Sarvello", "sarvello"},
    {" Dunmere", "dunmere"},         {" Quillaro Personal", "quillaro"},
};

} // namespace

const char* Palette_SettingsValue(int n) {
    return (n >= 1 && n <= 8) ? kPalettes[n - 1].value : "";
}

void menu_pal_Click(int n) {
    if (n < 1 || n > 8) return;
    for (int i = 1; i <= 8; ++i)
        if (MenuEntry* entry = Emu.PaletteEntry(i)) entry->SetChecked(i == n);
    Emu.lblpal.SetCaption(kPalettes[n - 1].label);
    // Stored before the restart: the Reset command returns only when the
    // machine stops, and Quit inside it ends the program at once.
    Ini_Write("Video", "palette", kPalettes[n - 1].value);
    if (EmuRunning) {
        Emu_SetupDisplay();
        Emu.Menu_Emu_Reset.Click(); // the Reset command
    }
}
