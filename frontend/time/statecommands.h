// The save-state commands of the "&Machine" menu: Save State (F5), Load
// State (F7) and the State Slot submenu (keys 1 to 9), and where the state
// files live.
#pragma once

#include <string>
#include <vector>

#include "frontend/time/savestate.h"
#include "platform/file.h"

// The slot that Save State and Load State use, 1 to 9; 1 at start-up.
extern int StateSlot;

// $XDG_DATA_HOME/quillaro/states when that is an absolute path, else
// ~/.local/share/quillaro/states; empty when no home folder is known.
std::string SaveState_Folder();
// The file of a slot for the cartridge placed now: the part of its file
// name that screenshots are named with too (File_NamePart), the CRC-32 of
// its image and the slot, such as "DEMO-1A2B3C4D-3.state".
std::string SaveState_SlotPath(int slot);
// The file a load of the slot reads: SaveState_SlotPath, or while that is not
// there, the file that earlier versions named the slot with.
std::string SaveState_SlotPathToLoad(int slot);
// Makes the states folder (File_MakeFolders); false with the reason in
// `error`.
bool SaveState_MakeFolder(std::string& error);

// Writes a state file through the programs' one writer (File_Write): a
// failure leaves the old file whole, a file that may not be written is
// refused, a device or pipe is written in place, and no folder is made.
// False with the reason in `error`.
bool SaveState_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);
// Writes the bytes into the open temporary file and syncs it. Replaceable so
// that tests can make a write fail part-way.
extern FileWriter SaveState_FileWriter;
// Reads and checks a state file for the cartridge placed now; the machine is
// not touched. Missing: no file there. Unreadable: `error` says why it could
// not be read. Refused: `refusal` is the reason for the user, and `error`
// the part of the file and the check that failed, for logs.
enum class StateRead { Read, Missing, Unreadable, Refused };
StateRead SaveState_ReadFile(const std::string& path, MachineState& staged, StateError& refusal,
                             std::string& error);

// Commands. While the machine runs, the state is taken or put in place at
// the next point between two frames (within one frame); otherwise at once.
void Menu_Emu_SaveState_Click();
void Menu_Emu_LoadState_Click();
void Menu_Emu_Slot_Click(int slot);
// The Start command enables the entries: a cartridge is placed from then on.
// Free ROM disables them again, as before any cartridge was started, and
// drops a save or load that waits for the end of a frame; a disabled
// entry's command does nothing.
void SaveState_EnableEntries(bool enabled = true);

// Movies follow the states these commands save and load (frontend/time/).
// The gate is asked before a load is put in place or waits for the end of
// the frame; false refuses it, and the gate has said why. The others run
// after a save was written and after a load was put in place.
extern bool (*SaveState_LoadGate)(const MachineState& state);
extern void (*SaveState_SavedHook)(const MachineState& state);
extern void (*SaveState_LoadedHook)(const MachineState& state);

// For the runner: puts a checked state in place when the next frame loop
// begins, before its first band.
void SaveState_ApplyAtLoopStart(const MachineState& staged);
