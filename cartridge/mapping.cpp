#include "cartridge/mapping.h"

#include "cartridge/ines.h"
#include "cpu/cpu.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/state.h"
#include "platform/system.h"
#include "ppu/io.h"

namespace {

constexpr int kPRGBank = 16384;
constexpr int kCHRBank = 8192;

// Copies count image bytes from `from` into 16-bit memory cells. Bytes the
// image does not hold are placed as 0; the reader sizes ROM_Image to the
// header's count, so this only matters if the two ever disagree.
void Place(int16_t* dest, int64_t from, int count) {
    const int64_t size = static_cast<int64_t>(ROM_Image.size());
    for (int i = 0; i < count; ++i) {
        const int64_t at = from + i;
        dest[i] = (at >= 0 && at < size) ? ROM_Image[static_cast<size_t>(at)] : 0;
    }
}

bool MapperSupported(int16_t mapper) {
    return mapper == 0 || mapper == 3 || mapper == 64 || mapper == 65;
}

// Without bank switching only one or two program banks can be placed. Any
// other count (real mapper 64 and 65 images have more), or a file that ends
// inside its header, would leave the previous program, or nothing, under
// the reset vector.
bool ProgramPlaceable() {
    return (ROM_Header.PRGCount == 1 || ROM_Header.PRGCount == 2) && ROM_DataLength >= 0;
}

} // namespace

void ROM_MapCartridge() {
    // No bank switching: one bank is mirrored into both halves, two fill the
    // window. The load command refuses any other count before this runs.
    switch (ROM_Header.PRGCount) {
    case 1:
        Place(&CPU_Memory[0xC000], 0, kPRGBank);
        Place(&CPU_Memory[0x8000], 0, kPRGBank);
        break;
    case 2: Place(&CPU_Memory[0x8000], 0, 2 * kPRGBank); break;
    default: break;
    }
    // Only the last 8 KB of character data is placed: the second of two banks.
    if (ROM_Header.CHRCount == 1 || ROM_Header.CHRCount == 2)
        Place(&PPU_Memory[0x0000], int64_t{ROM_ImageBytes} - kCHRBank, kCHRBank);

    CPU_Reset();
    RomReady = kTrue;
    Emu.Menu_Emu_Start.SetEnabled(true);
    Emu.Menu_Emu_Pause.SetEnabled(false);
    Emu.Menu_Emu_Pause.SetChecked(false);
    Emu.Menu_Emu_Reset.SetEnabled(false);
}

void Emu_LoadROM() {
    const bool read = ROM_ReadImage(true);
    if (!EmuRunning && !StopRequest) ShowStatusIcon(Emu.imgload);
    if (!read) {
        MsgBox("Error Opening (" + ROM_FileName + "), please check this file!.", "Sorry",
               MsgIcon::Critical);
        ShowStatusIcon(Emu.imgstop);
        return;
    }
    if (MapperSupported(ROM_Mapper) && ProgramPlaceable()) {
        ROM_MapCartridge();
        CurrentBackend().FocusMainWindow();
        RedrawAll = kTrue;
        return;
    }
    MsgBox("Mapper Not Supported in this release, this game will not run!", "Not yet...",
           MsgIcon::None);
    ShowStatusIcon(Emu.imgstop);
}
