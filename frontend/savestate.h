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
// lists (frontend/savestate_format.h) name each field's first version, and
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
struct MachineState {
    // Processor
    int16_t A = 0, X = 0, Y = 0, S = 0;
    int32_t PC = 0;
    int16_t Flags[7] = {}; // N, V, B, D, I, Z, C
    int16_t Cycles = 0;
    int16_t CurOpcode = 0;
    int32_t EffAddr = 0;
    int16_t BranchOffset = 0;
    uint8_t Memory[65536] = {}; // CPU_Memory $0000-$FFFF (entry 65536 is always 0)
    // Picture unit and joypad port
    uint8_t Ctrl1 = 0, Ctrl2 = 0, Status = 0;
    int16_t SprAddr = 0;
    int32_t VramAddr = 0;
    int16_t VramReadSkip = 0;
    uint8_t PadButtons = 0; // kept in the file; a load leaves the held buttons alone
    int32_t PadShift = 0;
    uint8_t VideoMemory[0x4000] = {};
    uint8_t SpriteMemory[256] = {};
    TileCacheSource TileCache;
    // Renderers and display markers
    uint8_t NameCache[960] = {};
    uint8_t CellRedrawn[960] = {};
    int16_t SpritesDrawn = 0;
    int16_t SpriteSaveX[64] = {};
    int16_t SpriteSaveY[64] = {};
    int16_t DirtyGrid[18 * 18] = {};
    int16_t RedrawAll = 0;
    // Screens: Pant[0], Pant[1], Sprite, each width * height pixels
    std::vector<uint32_t> Screens[3];
    // Frame loop
    FramePosition Position;
};

// The machine now, with the running loop's position when it stands between
// frames (a loop that is not running starts again from the start).
void State_Capture(MachineState& state);
// Puts a checked state in place: every global above, the screens, the tile
// cache drawn again, and the running loop's position when it stands between
// frames. Pad_Buttons is left as it is.
void State_Apply(const MachineState& state);

// The file for a state of the cartridge whose image has that CRC-32
// (ROM_PlacedChecksum).
void State_Encode(const MachineState& state, uint32_t imageChecksum, std::vector<uint8_t>& file);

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
StateError State_Decode(const uint8_t* data, size_t size, uint32_t imageChecksum,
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
uint32_t State_MachineChecksum(const MachineState& state);
// The box text's reason, e.g. "it was saved from another cartridge".
const char* State_ErrorText(StateError error);
