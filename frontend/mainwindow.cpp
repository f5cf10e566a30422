#include "frontend/mainwindow.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "cpu/cpu.h"
#include "frontend/debugger.h"
#include "frontend/frameloop.h"
#include "frontend/helpwindows.h"
#include "frontend/input/keyconfig.h"
#include "frontend/input/keymap.h"
#include "frontend/loadrom.h"
#include "frontend/openrom.h"
#include "frontend/pacer.h"
#include "frontend/recent.h"
#include "frontend/run_flags.h"
#include "frontend/time/rewind.h"
#include "frontend/time/statecommands.h"
#include "frontend/time/timecommands.h"
#include "frontend/video/display.h"
#include "frontend/video/palette.h"
#include "frontend/video/screenshot.h"
#include "frontend/video/window_size.h"
#include "platform/system.h"
#include "ppu/render.h"
#include "settings/ini.h"

// Defined here rather than beside the layout so that the commands are bound
// to its entries right after it is built: both are in this file, and a
// file's objects are built in order. Every entry is bound here: an object of
// another file may be built before Emu or after it (C++ leaves that order to
// the linker), and an object built before Emu has its work undone.
EmuWindow Emu;

namespace {

struct BindCommands {
    BindCommands() {
        Emu.Menu_File_Open.Click = Menu_File_Open_Click;
        Emu.Menu_Free.Click = Menu_Free_Click;
        Emu.Menu_File_Exit.Click = Menu_File_Exit_Click;
        Emu.Menu_Emu_Start.Click = Menu_Emu_Start_Click;
        Emu.Menu_Emu_Pause.Click = Menu_Emu_Pause_Click;
        Emu.Menu_Emu_Reset.Click = Menu_Emu_Reset_Click;
        Emu.Menu_Emu_Debugg.Click = Menu_Emu_Debugg_Click;
        Emu.Menu_Emu_SaveState.Click = Menu_Emu_SaveState_Click;
        Emu.Menu_Emu_LoadState.Click = Menu_Emu_LoadState_Click;
        for (int n = 1; n <= 9; ++n)
            Emu.Menu_Emu_Slot[n - 1].Click = [n] { Menu_Emu_Slot_Click(n); };
        for (int n = 1; n <= 8; ++n)
            Emu.PaletteEntry(n)->Click = [n] { menu_pal_Click(n); };
        Emu.Menu_Video_DobleBuff.Click = Menu_Video_DobleBuff_Click;
        Emu.Menu_Video_Mask.Click = Menu_Video_Mask_Click;
        Emu.Menu_Video_Modo2X.Click = Menu_Video_Modo2X_Click;
        Emu.Menu_Video_Dirty.Click = Menu_Video_Dirty_Click;
        Emu.Menu_Video_RealSpeed.Click = Menu_Video_RealSpeed_Click;
        for (int n = kOriginalWindow; n <= kLargestPictureSize; ++n)
            Emu.SizeEntry(n)->Click = [n] { Menu_Video_Size_Click(n); };
        Emu.Menu_Video_FullScreen.Click = Menu_Video_FullScreen_Click;
        Emu.Menu_Video_FillScreen.Click = Menu_Video_FillScreen_Click;
        Emu.Menu_Video_TVAspect.Click = Menu_Video_TVAspect_Click;
        Emu.Menu_Video_Screenshot.Click = Menu_Video_Screenshot_Click;
        Emu.menu_help_disabled.Click = menu_help_disabled_Click;
        Emu.Menu_Help_Keys.Click = Menu_Help_Keys_Click;
        Emu.Menu_Help_About.Click = Menu_Help_About_Click;
        for (int n = 0; n < kRecentROMs; ++n)
            Emu.Menu_File_RecentFile[n].Click = [n] {
                // The recent list names the file; opening it is this window's command.
                if (const std::string path = RecentROMs_File(n); !path.empty()) Emu_OpenFile(path);
            };
        Emu.Menu_Emu_ConfigKeys.Click = Menu_Emu_ConfigKeys_Click;
        Emu.Menu_Emu_Rewind.Click = Menu_Emu_Rewind_Click;
        Emu.Menu_Emu_RecordMovie.Click = Menu_Emu_RecordMovie_Click;
        Emu.Menu_Emu_PlayMovie.Click = Menu_Emu_PlayMovie_Click;
        Emu.Menu_Emu_StopMovie.Click = Menu_Emu_StopMovie_Click;
    }
};
const BindCommands bindCommands;

} // namespace

namespace {

// The frame-skip setting as a whole number: blanks around it, an optional
// sign, digits with an optional fraction, which is rounded to the nearest
// whole number with halves to the even one. Anything else, and a value
// outside the signed 16-bit range, gives nothing.
std::optional<int16_t> FrameSkipFromSetting(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    };
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!digits(whole) || !digits(fraction)) return std::nullopt;

    int32_t value = 0;
    for (char c : whole) {
        value = value * 10 + (c - '0');
        if (value > 32768) return std::nullopt;
    }
    if (!fraction.empty()) {
        const char first = fraction.front();
        bool beyondHalf = false;
        for (char c : fraction.substr(1))
            beyondHalf = beyondHalf || c != '0';
        if (first > '5' || (first == '5' && (beyondHalf || value % 2 == 1))) ++value;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return std::nullopt;
    return static_cast<int16_t>(value);
}

} // namespace

void Emu_Load() {
    Ini_RemoveLeftovers();
    UseMask = Bool16(Ini_Read("Video", "masks") == "on");
    Emu.Menu_Video_Mask.SetChecked(UseMask != 0);

    const std::string palette = Ini_Read("Video", "palette");
    for (int n = 1; n <= 8; ++n)
        if (palette == Palette_SettingsValue(n)) menu_pal_Click(n);

    DoubleBSetting = Ini_Read("Video", "doubleb");
    DoubleBuffer = Bool16(DoubleBSetting == "1");
    Emu.Menu_Video_DobleBuff.SetChecked(DoubleBuffer != 0);

    DebugOn = kFalse;
    Mode2X = kTrue;
    DirtyRects = kTrue;
    CyclesPerLine = 86;

    // A number is shown as written ("2.5" stays, while 2 is used); text that
    // is no usable number shows the 0 used instead of itself.
    const std::string frameSkipText = Ini_Read("General", "frameskip");
    const std::optional<int16_t> frameSkip = FrameSkipFromSetting(frameSkipText);
    FrameSkip = frameSkip.value_or(0);
    Emu.lblfrmskp.SetCaption(frameSkip ? frameSkipText : std::to_string(FrameSkip));

    RomReady = kFalse;
    Emu.Menu_Emu_Start.SetEnabled(false);
    Emu.Menu_Emu_Pause.SetEnabled(false);
    Emu.Menu_Emu_Reset.SetEnabled(false);
    ShowStatusIcon(Emu.imgstop);

    CPU_BuildOpcodeTable();
    // Added after the design's start-up: the minutes that rewind keeps.
    Rewind_SetMinutes(TimeCommands_RewindMinutes(Ini_Read("Rewind", "minutes")));
    // Read after the design's own start-up steps, which they leave as they were.
    RealSpeed_Load();
    RecentROMs_Load();
    KeyMap_Load();
    WindowSize_Load();
}

void Emu_QueryUnload() {
    EndProgram();
}

namespace {

// The Load ROM command; `choose` is where it shows the browser, or records a
// file chosen elsewhere as the browser would record it.
template <typename Choose> void LoadROM(Choose choose) {
    // Lets a running loop finish its band. A start run by this pump is only
    // pending until this command returns, so it ends the repeat too.
    EmuRunning = kFalse;
    do {
        PumpEvents();
    } while (EmuRunning && !FrameLoop_StartPending());
    if (!StopRequest) Menu_Emu_Pause_Click();

    choose();
    ShowStatusIcon(Emu.imgload);
    if (OpenROM.Tag != "SI") return;

    Pant[0].Clear();
    Emu_LoadROM();
    RecentROMs_Loaded(LoadROM_Placed);
    SpritesDrawn = kFalse;
    RedrawAll = kTrue;
    ShowStatusIcon(Emu.imgload);
    Menu_Emu_Start_Click();
}

} // namespace

void Menu_File_Open_Click() {
    LoadROM([] { CurrentBackend().ShowModal(OpenROM); });
}

void Emu_OpenFile(const std::string& path) {
    LoadROM([file = path] { OpenROM_ChooseFile(file); });
}

namespace {

// The entries that need a cartridge in place: until one has been started,
// and after Free ROM, they would save or show the emblem's blank machine.
void EnableCartridgeEntries(bool enabled) {
    SaveState_EnableEntries(enabled);
    TimeCommands_EnableEntries(enabled);
    if (Emu.Menu_Video_Screenshot.Enabled() != enabled)
        Emu.Menu_Video_Screenshot.SetEnabled(enabled);
}

} // namespace

void Menu_Free_Click() {
    if (!StopRequest) Menu_Emu_Pause_Click();
    Pant[0].Clear();
    Pant[1].Clear();
    Emu.Menu_Emu_Pause.SetChecked(false);
    ShowStatusIcon(Emu.imgstop);
    EnableCartridgeEntries(false);
}

void Menu_File_Exit_Click() {
    EndProgram();
}

void Menu_Emu_Start_Click() {
    if (RomReady) {
        ShowStatusIcon(Emu.imgload);
        EnableCartridgeEntries(true);
        Emu_FrameLoop();
    } else {
        MsgBox("An Error Ocured while trying to process this ROM", "Quillaro ",
               MsgIcon::Exclamation);
    }
}

void Menu_Emu_Pause_Click() {
    if (StopRequest) {
        StopRequest = kFalse;
        Emu.Menu_Emu_Pause.SetChecked(false);
        ShowStatusIcon(Emu.imgplay);
        // Resumed after Free ROM, the cartridge is in place again.
        if (RomReady) EnableCartridgeEntries(true);
        PumpEvents();
        PumpEvents();
        Emu_FrameLoop();
    } else {
        StopRequest = kTrue;
        Emu.Menu_Emu_Pause.SetChecked(true);
        ShowStatusIcon(Emu.imgpause);
        PumpEvents();
        PumpEvents();
    }
}

void Menu_Emu_Reset_Click() {
    // Rewinding to before a Reset would undo it.
    Rewind_Clear();
    Emu_ClearScreens();
    CPU_Reset();
    Menu_Emu_Start_Click();
}

void menu_help_disabled_Click() {
    const std::string path = ProgramFile("readme.txt");
    CurrentBackend().OpenTextViewer(path, [path] {
        MsgBox("No viewer could be started for the help file:\n" + path, kAppTitle,
               MsgIcon::Exclamation);
    });
}

void Menu_Help_Keys_Click() {
    Teclas_ShowKeys();
    CurrentBackend().ShowModal(Teclas);
}

void Menu_Help_About_Click() {
    CurrentBackend().ShowModal(AcercaDe);
}
