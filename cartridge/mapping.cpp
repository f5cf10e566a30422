#include "cartridge/mapping.h"

#include <zlib.h>

#include "cartridge/ines.h"
#include "cpu/cpu.h"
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

} // namespace

uint32_t ROM_PlacedChecksum = 0;

bool ROM_MapperSupported() {
    return ROM_Mapper == 0 || ROM_Mapper == 3 || ROM_Mapper == 64 || ROM_Mapper == 65;
}

bool ROM_ProgramPlaceable() {
    return (ROM_Header.PRGCount == 1 || ROM_Header.PRGCount == 2) && ROM_DataLength >= 0;
}

void ROM_PlaceBanks() {
    // The load command refuses any other program bank count before this runs.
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

    ROM_PlacedChecksum = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), ROM_Image.data(), static_cast<uInt>(ROM_Image.size())));
}
