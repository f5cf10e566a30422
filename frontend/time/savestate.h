// Save states: the whole machine written to a file between two frames and
// put back later, so that the game goes on as if it had never stopped.
//
// What a state holds is everything the next frame depends on: the
// processor (registers, flags, cycle count, the executor's scratch values),
// all of CPU_Memory, the picture unit's registers, video memory and sprite
// memory, the joypad port's shift position, what the tile cache was drawn
// from, the renderers' records (name cache, redrawn cells, saved sprite
// pieces), DirtyGrid and RedrawAll, the three screen surfaces, and the
// frame loop's carries. Not in it: the options the user sets (frame skip,
// video options, real speed), the buttons held now (Pad_Buttons is what the
// player's keys and pads hold, which a load must not change), and the
// record of identical pixels, which the restored surfaces make unknown.
//
// The file (all numbers little-endian):
//   header, 32 bytes: magic "QLST\r\n\x1A\n", format version, file length,
//     CRC-32 of the cartridge image, section count, 0, CRC-32 of the 28
//     bytes before it;
//   sections: tag (4 characters), stored length, length when unpacked,
//     packing (0 as is, 1 zlib), then the stored bytes;
//   CRC-32 of everything before it, 4 bytes.
// The header and the last four bytes keep this layout in every version, so
// that any version can tell a damaged file from a newer one. Every state
// file written by a version loads in every later version: the sections'
// lists (frontend/time/savestate_format.h) name each field's first version, and
// a file of an earlier version loads with the later fields at their
// defaults.
//
// A load checks the whole file, and unpacks it into memory of its own,
// before anything of the machine is touched; a file refused leaves the
// machine exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frameloop.h"
#include "ppu/tilecache.h"

inline constexpr uint32_t kStateFormatVersion = 1;

// The machine as a state holds it; values as the globals hold them.
// Each member is named after the global it holds, so that a search for a
// global finds its saved copy too.
struct MachineState {
    // Processor
    int16_t CPU_A = 0, CPU_X = 0, CPU_Y = 0, CPU_S = 0;
    int32_t CPU_PC = 0;
    int16_t Flag_N = 0, Flag_V = 0, Flag_B = 0, Flag_D = 0, Flag_I = 0, Flag_Z = 0, Flag_C = 0;
    int16_t CPU_Cycles = 0;
    int16_t CurOpcode = 0;
    int32_t EffAddr = 0;
    int16_t BranchOffset = 0;
    uint8_t CPU_Memory[65536] = {}; // $0000-$FFFF (the global's entry 65536 is always 0)
    // Picture unit and joypad port
    uint8_t PPU_Ctrl1 = 0, PPU_Ctrl2 = 0, PPU_Status = 0;
    int16_t SPR_Addr = 0;
    int32_t VRAM_Addr = 0;
    int16_t VRAM_ReadSkip = 0;
    uint8_t Pad_Buttons = 0; // kept in the file; a load leaves the held buttons alone
    int32_t Pad_Shift = 0;
    uint8_t PPU_Memory[0x4000] = {};
    uint8_t SPR_RAM[256] = {};
    TileCacheSource PPU_TileCacheSource;
    // Renderers and display markers
    uint8_t NameCache[960] = {};
    uint8_t CellRedrawn[960] = {};
    int16_t SpritesDrawn = 0;
    int16_t SpriteSaveX[64] = {};
    int16_t SpriteSaveY[64] = {};
    int16_t DirtyGrid[18 * 18] = {};
    int16_t RedrawAll = 0;
    // Screens, each width * height pixels
    std::vector<uint32_t> Pant[2];
    std::vector<uint32_t> Sprite;
    // Frame loop
    FramePosition Position;
};

// The machine now, with the running loop's position when it stands between
// frames (a loop that is not running starts again from the start).
void SaveState_Capture(MachineState& state);
// Puts a checked state in place: every global above, the screens, the tile
// cache drawn again, and the running loop's position when it stands between
// frames. Pad_Buttons is left as it is.
void SaveState_Apply(const MachineState& state);

// The file for a state of the cartridge whose image has that CRC-32
// (ROM_PlacedChecksum).
void SaveState_Encode(const MachineState& state, uint32_t imageChecksum,
                      std::vector<uint8_t>& file);

enum class StateError {
    None,
    Truncated,      // ends before its length or inside its header
    Corrupt,        // a checksum, a section or a value that is not right
    NotAState,      // no state file at all
    Newer,          // a format version after this one
    OtherCartridge, // saved from another cartridge image
};
// Checks the whole file and unpacks it into `state`; None when it may be
// applied. Nothing but `state` (and `why`) is written, also on failure.
// On a refusal `why`, when given, names the part of the file and the check
// that failed, e.g. "section CPU: PC in 0 to $FFFF", for logs.
StateError SaveState_Decode(const uint8_t* data, size_t size, uint32_t imageChecksum,
                            MachineState& state, std::string* why = nullptr);
// CRC-32 of the machine as the game sees it, over the unpacked bytes of the
// processor, memory, picture-unit and joypad-port, video memory, sprite
// memory, tile-cache and frame-loop sections as a state file holds them,
// with two exceptions: the buttons held now count as none (the game reads
// them only through the port), and the frame loop's frame-skip count is
// left out. The renderers' records and the screens are left out too: they
// follow the display options of whoever watches (frame skip, double
// buffering, the mask), which the game never sees. Movies check a replay
// with it.
uint32_t SaveState_MachineChecksum(const MachineState& state);
// The box text's reason, e.g. "it was saved from another cartridge".
const char* SaveState_ErrorText(StateError error);
