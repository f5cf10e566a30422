#include "frontend/display.h"
#include "frontend/frameloop.h"
#include "frontend/state.h"
#include "ppu/io.h"

void Emu_ClearScreens() {
    Pant[0].Clear();
    Pant[1].Clear();
    Sprite.Clear();
    // Y = 240 is below the picture, so no sprite is drawn until the program
    // writes sprite memory again.
    for (int16_t& entry : SPR_RAM)
        entry = 240;
    RedrawAll = kTrue;
}
