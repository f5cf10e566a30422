// The iNES image reader and the cartridge information fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ROMHeader {
    std::string ID;        // 3 characters, one per byte
    uint8_t EOFMark = 0;
    uint8_t PRGCount = 0;  // 16 KB banks
    uint8_t CHRCount = 0;  // 8 KB banks
    uint8_t Flags6 = 0;
    uint8_t Flags7 = 0;
    std::string Reserved;  // 8 characters, never used
};

extern std::string ROM_Folder;    // upper case, ends with a separator
extern std::string ROM_FileName;  // upper case
extern ROMHeader ROM_Header;
extern int32_t ROM_DataLength;    // file length - 16
extern int32_t ROM_ImageBytes;    // (CHRCount + 2 * PRGCount) * 8192
extern std::string ROM_Title;     // UTF-8 of the Latin-1 title bytes
extern std::vector<uint8_t> ROM_Image;  // PRG data followed by CHR data
extern int16_t ROM_Valid;         // -1 when the signature was valid
extern uint8_t ROM_MirrorV, ROM_Battery, ROM_Trainer, ROM_FourScreen;  // 0 or 1
extern int16_t ROM_Mapper;

// The path actually opened. On a case-sensitive file system the upper-case
// ROM_Folder + ROM_FileName may not name the file the user clicked, so the
// browser records the real path here; when empty, the upper-case one is used.
extern std::string ROM_OpenPath;

// Reads the file at ROM_OpenPath (ROM_Folder + ROM_FileName when that is
// empty) through the file layer and decodes it as ROM_ParseImage does. Only
// the header, a title trailer and, with loadData, the data are read. False
// with no field changed when the file cannot be opened or read.
bool ROM_ReadImage(bool loadData);

// The reader on a whole image file held in memory: sets the fields as
// ROM_ReadImage does for a file of these bytes, and gives the same result.
// Bytes the header announces past the end are 0 in ROM_Image.
bool ROM_ParseImage(std::span<const uint8_t> file, bool loadData);
