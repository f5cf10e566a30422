#include "frontend/video/display.h"

#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "ppu/render.h"
#include "ppu/render_changes.h"
#include "settings/ini.h"

void Emu_SetupDisplay() {
    Pant[0].Shown = true;
    Pant[0].Retained = false;
    Pant[1].Shown = false;
    Pant[1].Retained = true;
    Pant[0].Clear();
    Pant[1].Clear();
    // Nothing saved under the last sprites is to come back onto the cleared
    // screen: it stays black where the background is not drawn.
    Render_ScreenCleared();
    // The setting as read at start-up, not the current option: a redraw of
    // every tile only when double buffering was on when the program began.
    RedrawAll = Bool16(DoubleBSetting == "1");
}

void Emu_FrameCopy() {
    if (!DoubleBuffer) return; // DirtyGrid keeps its marks for a later copy
    if (!Mode2X) {
        Pant[1].Blit(0, 0, kPictureWidth, kPictureHeight, Pant[0], 0, 0, RasterOp::SRCCOPY);
    } else if (DirtyRects) {
        // Each marked block of the picture is enlarged and its mark cleared;
        // marks in column 16 and row 15 stay set. Neighbouring marked blocks
        // of a row go in one stretch: the same pixels as block by block, as
        // every block is read from Pant[0] and written to its own place.
        // A marked block whose pixels are already in Pant[1], enlarged, is
        // not written again (its mark is cleared all the same).
        render_changes::BeginCopy();
        for (int r = 0; r < 15; ++r) {
            for (int c = 0; c < 16;) {
                if (!DirtyCell(c, r)) {
                    ++c;
                    continue;
                }
                DirtyCell(c, r) = kFalse;
                if (!render_changes::BlockNeedsCopy(c, r)) {
                    ++c;
                    continue;
                }
                int end = c + 1;
                while (end < 16 && DirtyCell(end, r) && render_changes::BlockNeedsCopy(end, r))
                    DirtyCell(end++, r) = kFalse;
                Pant[1].StretchBlit2x(32 * c, 32 * r, Pant[0], 16 * c, 16 * r, 16 * (end - c), 16);
                c = end;
            }
        }
        render_changes::EndCopy();
    } else {
        Pant[1].StretchBlit2x(0, 0, Pant[0], 0, 0, kPictureWidth, kPictureHeight);
    }
}

namespace {
int16_t Toggled(int16_t option) {
    return Bool16(option == 0);
}
} // namespace

void Menu_Video_DobleBuff_Click() {
    DoubleBuffer = Toggled(DoubleBuffer);
    Emu.Menu_Video_DobleBuff.SetChecked(DoubleBuffer != 0);
    Emu_SetupDisplay();
    Ini_Write("Video", "doubleb", DoubleBuffer ? "1" : "0");
}

void Menu_Video_Mask_Click() {
    UseMask = Toggled(UseMask);
    Emu.Menu_Video_Mask.SetChecked(UseMask != 0);
    Emu_SetupDisplay();
}

void Menu_Video_Modo2X_Click() {
    Mode2X = Toggled(Mode2X);
    Emu.Menu_Video_Modo2X.SetChecked(Mode2X != 0);
    // The 2x copy needs double buffering: switch it on through its own
    // command, so its check mark and setting follow.
    if (Mode2X && !DoubleBuffer) Menu_Video_DobleBuff_Click();
    Emu_SetupDisplay();
}

void Menu_Video_Dirty_Click() {
    DirtyRects = Toggled(DirtyRects);
    Emu.Menu_Video_Dirty.SetChecked(DirtyRects != 0);
}
