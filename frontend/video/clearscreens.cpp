#include "frontend/frameloop.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "ppu/io.h"
#include "ppu/render.h"

void Emu_ClearScreens() {
    Pant[0].Clear();
    Pant[1].Clear();
    Sprite.Clear();
    // Y = 240 is below the picture, so no sprite is drawn until the program
    // writes sprite memory again.
    for (int16_t& entry : SPR_RAM)
        entry = 240;
    // The pieces saved under the last sprites belong to the picture just
    // cleared: nothing is to be put back in the next frame.
    SpritesDrawn = kFalse;
    for (int16_t& x : SpriteSaveX)
        x = 999;
    for (int16_t& y : SpriteSaveY)
        y = 0;
    Render_ScreenCleared();
    RedrawAll = kTrue;
}
