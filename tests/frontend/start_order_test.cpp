// Built from the core's sources linked in the reverse of their usual order,
// so that each file's objects are built before those of the files they
// would otherwise follow. The program's windows must come out the same: an
// object that writes into another file's object at start-up (binding a
// command to an entry of Emu, say) has its work undone when that object is
// built after it, in one of the two orders.
#include <gtest/gtest.h>

#include <string>

#include "frontend/debugger.h"
#include "frontend/helpwindows.h"
#include "frontend/input/keyconfig.h"
#include "frontend/mainwindow.h"
#include "frontend/openrom.h"
#include "frontend/recent.h"

namespace {

TEST(StartOrder, EveryEntryWithACommandIsBound) {
    struct Entry {
        const char* name;
        const MenuEntry& entry;
    };
    const Entry entries[] = {
        {"Menu_File_Open", Emu.Menu_File_Open},
        {"Menu_Free", Emu.Menu_Free},
        {"Menu_File_Exit", Emu.Menu_File_Exit},
        {"Menu_Emu_Start", Emu.Menu_Emu_Start},
        {"Menu_Emu_Pause", Emu.Menu_Emu_Pause},
        {"Menu_Emu_Reset", Emu.Menu_Emu_Reset},
        {"Menu_Emu_Debugg", Emu.Menu_Emu_Debugg},
        {"Menu_Emu_SaveState", Emu.Menu_Emu_SaveState},
        {"Menu_Emu_LoadState", Emu.Menu_Emu_LoadState},
        {"Menu_Emu_ConfigKeys", Emu.Menu_Emu_ConfigKeys},
        {"Menu_Video_DobleBuff", Emu.Menu_Video_DobleBuff},
        {"Menu_Video_Mask", Emu.Menu_Video_Mask},
        {"Menu_Video_Modo2X", Emu.Menu_Video_Modo2X},
        {"Menu_Video_Dirty", Emu.Menu_Video_Dirty},
        {"Menu_Video_RealSpeed", Emu.Menu_Video_RealSpeed},
        {"Menu_Video_FullScreen", Emu.Menu_Video_FullScreen},
        {"Menu_Video_FillScreen", Emu.Menu_Video_FillScreen},
        {"Menu_Video_TVAspect", Emu.Menu_Video_TVAspect},
        {"Menu_Video_Screenshot", Emu.Menu_Video_Screenshot},
        {"menu_help_disabled", Emu.menu_help_disabled},
        {"Menu_Help_Keys", Emu.Menu_Help_Keys},
        {"Menu_Help_About", Emu.Menu_Help_About},
    };
    for (const Entry& e : entries)
        EXPECT_TRUE(e.entry.Click) << e.name << " is not bound";
    for (int n = 1; n <= 9; ++n)
        EXPECT_TRUE(Emu.Menu_Emu_Slot[n - 1].Click) << "slot " << n << " is not bound";
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(Emu.PaletteEntry(n)->Click) << "palette " << n << " is not bound";
    for (int n = kOriginalWindow; n <= kLargestPictureSize; ++n)
        EXPECT_TRUE(Emu.SizeEntry(n)->Click) << "size " << n << " is not bound";
    for (int n = 0; n < kRecentROMs; ++n)
        EXPECT_TRUE(Emu.Menu_File_RecentFile[n].Click) << "recent file " << n << " is not bound";
    // As designed: the layout's own start-up ran too.
    EXPECT_EQ(Emu.Caption(), "Quillaro 1.0.8 Tarnwick");
    EXPECT_EQ(Emu.Menu_Video_FullScreen.OtherShortcuts().size(), 2u);
}

TEST(StartOrder, TheOtherWindowsAreWiredToTheirHandlers) {
    EXPECT_TRUE(Teclas.Boton_Aceptar.Click);
    EXPECT_TRUE(Teclas.DialogKeyDown);
    EXPECT_TRUE(AcercaDe.Boton_Cerrar.Click);
    EXPECT_TRUE(AcercaDe.DialogKeyDown);
    EXPECT_EQ(AcercaDe.Label1.Caption().rfind("Quillaro", 0), 0u);
    EXPECT_TRUE(ConfigKeys.Load);
    EXPECT_TRUE(ConfigKeys.Boton_Defaults.Click);
    EXPECT_TRUE(ConfigKeys.KeyBox[kJoypadButtons - 1].Click);
    EXPECT_TRUE(OpenROM.Load);
    EXPECT_TRUE(OpenROM.Boton_Abrir.Click);
    EXPECT_TRUE(OpenROM.DialogKeyDown);
    EXPECT_TRUE(Debugger.Load);
    EXPECT_TRUE(Debugger.Boton_Paso[3].Click);
}

} // namespace
