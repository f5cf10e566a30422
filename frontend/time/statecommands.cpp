#include "frontend/time/statecommands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cartridge/mapping.h"
#include "frontend/frameloop.h"
#include "frontend/loadrom.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "frontend/video/note.h"
#include "platform/file.h"
#include "platform/system.h"

int StateSlot = 1;
FileWriter SaveState_FileWriter = File_WriteAllAndSync;
bool (*SaveState_LoadGate)(const MachineState&) = nullptr;
void (*SaveState_SavedHook)(const MachineState&) = nullptr;
void (*SaveState_LoadedHook)(const MachineState&) = nullptr;

namespace {

// A state is at most a few hundred KB unpacked; a bigger file is no state.
constexpr int64_t kMaxReadBytes = 16 << 20;

// Asked for while the machine runs, made at the next point between frames:
// a save first, then a load, each in the slot it was asked for.
int pendingSave = 0; // slot, 0 for none
uint32_t pendingSaveFor = 0;
// Held between a load's check and the point between frames that applies it,
// with the cartridge it was checked against.
std::unique_ptr<MachineState> staged;
int stagedSlot = 0; // 0: the runner's load, which shows no note
uint32_t stagedFor = 0;

std::string SlotWord(int slot) {
    return "State " + std::to_string(slot);
}

void SaveNow(int slot) {
    MachineState state;
    SaveState_Capture(state);
    std::vector<uint8_t> bytes;
    SaveState_Encode(state, ROM_PlacedChecksum, bytes);
    std::string error;
    const std::string path = SaveState_SlotPath(slot);
    // The writer never harms the file it would replace: say so when there is one.
    const bool kept = !path.empty() && File_Kind(path) == FileKind::Regular;
    if (!SaveState_MakeFolder(error) || !SaveState_WriteFile(path, bytes, error)) {
        MsgBox(SlotWord(slot) + " could not be saved: " + error + "." +
                   (kept ? "\nAn earlier state in this slot is kept as it was." : ""),
               kAppTitle, MsgIcon::Exclamation);
        return;
    }
    Note_Show(SlotWord(slot) + " saved");
    if (SaveState_SavedHook) SaveState_SavedHook(state);
}

void ServePending() {
    FrameLoop_SetBetweenFramesHook(nullptr);
    // A save asked for before another cartridge was placed is not made.
    if (const int slot = pendingSave; slot != 0) {
        pendingSave = 0;
        if (pendingSaveFor == ROM_PlacedChecksum) SaveNow(slot);
    }
    std::unique_ptr<MachineState> state = std::move(staged);
    // Another cartridge placed meanwhile is not the one the state was
    // checked against.
    if (state && stagedFor == ROM_PlacedChecksum) {
        SaveState_Apply(*state);
        if (SaveState_LoadedHook) SaveState_LoadedHook(*state);
        if (stagedSlot > 0) Note_Show(SlotWord(stagedSlot) + " loaded");
    }
}

bool LoopRuns() {
    return FrameLoop_Depth() > 0;
}

void Stage(std::unique_ptr<MachineState> state, int slot) {
    staged = std::move(state);
    stagedSlot = slot;
    stagedFor = ROM_PlacedChecksum;
    FrameLoop_SetBetweenFramesHook(ServePending);
}

} // namespace

std::string SaveState_Folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string data;
    if (xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return {};
        data = home + "/.local/share";
    }
    return data + "/quillaro/states";
}

namespace {

// A slot's file name in the folder: the cartridge's name part, the CRC-32
// of its image and the slot.
std::string SlotFileName(const std::string& part, int slot) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "-%08X-%d.state", static_cast<unsigned>(ROM_PlacedChecksum),
                  slot);
    return part + tail;
}

// The name part that states were saved under before screenshots and states
// shared one: letters, digits and . _ - as they were, anything else as _,
// any ending gone. Still read, so that those states load.
std::string EarlierNamePart() {
    std::string name = ROM_LoadedName;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) c = '_';
    }
    if (name.empty() || name[0] == '.') name.insert(0, "_");
    return name;
}

} // namespace

std::string SaveState_SlotPath(int slot) {
    const std::string folder = SaveState_Folder();
    if (folder.empty()) return {};
    // Named as screenshots are, so that the same cartridge is the same name.
    return folder + "/" + SlotFileName(File_NamePart(ROM_LoadedName), slot);
}

std::string SaveState_SlotPathToLoad(int slot) {
    const std::string path = SaveState_SlotPath(slot);
    if (path.empty() || File_Exists(path)) return path;
    const std::string earlier = SaveState_Folder() + "/" + SlotFileName(EarlierNamePart(), slot);
    return File_Exists(earlier) ? earlier : path;
}

bool SaveState_MakeFolder(std::string& error) {
    const std::string folder = SaveState_Folder();
    if (folder.empty()) {
        error = "no home folder is known to keep it in";
        return false;
    }
    if (File_MakeFolders(folder)) return true;
    error = "the folder " + folder + " cannot be made (" + std::strerror(errno) + ")";
    return false;
}

bool SaveState_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
    if (path.empty()) {
        error = "no home folder is known to keep it in";
        return false;
    }
    if (!File_Write(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                    SaveState_FileWriter)) {
        error = std::string(std::strerror(errno)) + " (" + path + ")";
        return false;
    }
    return true;
}

StateRead SaveState_ReadFile(const std::string& path, MachineState& state, StateError& refusal,
                             std::string& error) {
    refusal = StateError::None;
    if (path.empty()) return StateRead::Missing;
    const FileKind kind = File_Kind(path);
    if (kind == FileKind::Missing) return StateRead::Missing;
    RawFile file;
    errno = 0;
    if (!file.Open(path)) {
        // A folder, a pipe or a device is refused with no error to name.
        const bool regular = kind != FileKind::Folder && kind != FileKind::Other && errno != 0;
        error = regular ? std::strerror(errno) : "not a regular file";
        return StateRead::Unreadable;
    }
    const int64_t length = file.Length();
    if (length > kMaxReadBytes) {
        refusal = StateError::Corrupt;
        error = std::to_string(length) + " bytes, more than any state";
        return StateRead::Refused;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (file.Read(0, bytes.data(), length) != length) {
        error = "it changed or could not be read to its end";
        return StateRead::Unreadable;
    }
    refusal = SaveState_Decode(bytes.data(), bytes.size(), ROM_PlacedChecksum, state, &error);
    return refusal == StateError::None ? StateRead::Read : StateRead::Refused;
}

void Menu_Emu_SaveState_Click() {
    if (!RomReady || !Emu.Menu_Emu_SaveState.Enabled()) return;
    if (LoopRuns() && !FrameLoop_BetweenFrames()) {
        pendingSave = StateSlot;
        pendingSaveFor = ROM_PlacedChecksum;
        FrameLoop_SetBetweenFramesHook(ServePending);
        return;
    }
    SaveNow(StateSlot);
}

void Menu_Emu_LoadState_Click() {
    if (!RomReady || !Emu.Menu_Emu_LoadState.Enabled()) return;
    const int slot = StateSlot;
    auto state = std::make_unique<MachineState>();
    StateError refusal = StateError::None;
    std::string error;
    switch (SaveState_ReadFile(SaveState_SlotPathToLoad(slot), *state, refusal, error)) {
    case StateRead::Read: break;
    case StateRead::Missing:
        MsgBox("There is no " + SlotWord(slot) + " of this cartridge to load.", kAppTitle,
               MsgIcon::Exclamation);
        return;
    case StateRead::Unreadable:
        MsgBox(SlotWord(slot) + " could not be read: " + error + ".\nThe game is left as it was.",
               kAppTitle, MsgIcon::Exclamation);
        return;
    case StateRead::Refused:
        std::fprintf(stderr, "quillaro: %s was not loaded: %s (%s)\n", SlotWord(slot).c_str(),
                     SaveState_ErrorText(refusal), error.c_str());
        MsgBox(SlotWord(slot) + " was not loaded: " + SaveState_ErrorText(refusal) +
                   ".\nThe game is left as it was.",
               kAppTitle, MsgIcon::Exclamation);
        return;
    }
    if (SaveState_LoadGate && !SaveState_LoadGate(*state)) return;
    if (LoopRuns() && !FrameLoop_BetweenFrames()) {
        Stage(std::move(state), slot);
        return;
    }
    SaveState_Apply(*state);
    if (SaveState_LoadedHook) SaveState_LoadedHook(*state);
    Note_Show(SlotWord(slot) + " loaded");
}

void Menu_Emu_Slot_Click(int slot) {
    if (slot < 1 || slot > 9 || !RomReady || !Emu.Menu_Emu_Slot[slot - 1].Enabled()) return;
    StateSlot = slot;
    for (int n = 1; n <= 9; ++n)
        Emu.Menu_Emu_Slot[n - 1].SetChecked(n == slot);
}

void SaveState_EnableEntries(bool enabled) {
    for (MenuEntry* e : {&Emu.Menu_Emu_SaveState, &Emu.Menu_Emu_LoadState, &Emu.Menu_Emu_StateSlot})
        if (e->Enabled() != enabled) e->SetEnabled(enabled);
    for (MenuEntry& e : Emu.Menu_Emu_Slot)
        if (e.Enabled() != enabled) e.SetEnabled(enabled);
    if (enabled) return;
    // What waited for the end of a frame belongs to the machine that was
    // there: a save now would keep the cleared screens.
    pendingSave = 0;
    staged.reset();
}

void SaveState_ApplyAtLoopStart(const MachineState& state) {
    Stage(std::make_unique<MachineState>(state), 0);
}
