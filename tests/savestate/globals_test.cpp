// Every variable of the core that lives for the whole run is either part of
// a state (saved and put back, and compared by the equivalence tests) or
// named here with the reason it is not the machine's. A variable added to the
// core without a place in this list fails here: decide whether the next
// frame depends on it, and if so, add it to the state.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/common/process.h"

namespace {

// What a state holds (frontend/time/savestate.h), by the names the symbol table
// gives them.
const std::set<std::string> kInState = {
    "CPU_A", "CPU_X", "CPU_Y", "CPU_S", "CPU_PC", "Flag_N", "Flag_V", "Flag_B", "Flag_D",
    "Flag_I", "Flag_Z", "Flag_C", "CPU_Memory", "CPU_Cycles", "CurOpcode", "EffAddr",
    "BranchOffset", "PPU_Ctrl1", "PPU_Ctrl2", "PPU_Status", "SPR_Addr", "VRAM_Addr",
    "VRAM_ReadSkip", "Pad_Shift", "PPU_Memory", "SPR_RAM", "PPU_TileCacheSource",
    "Pat", // drawn again from PPU_TileCacheSource
    "NameCache", "CellRedrawn", "SpritesDrawn", "SpriteSaveX", "SpriteSaveY", "DirtyGrid",
    "RedrawAll", "Pant", "Sprite",
    // The running loop's record: its frame count, cycle carry and debug budget.
    "(anonymous namespace)::records", "(anonymous namespace)::runningRecord",
};

// Not the machine's, and why.
const std::map<std::string, const char*> kNotState = {
    {"Pad_Buttons", "the buttons the player holds now; a load must not press any"},
    {"OpcodeTable", "built once at start-up"},
    {"CyclesPerLine", "fixed at start-up"},
    {"FrameSkip", "the user's option"},
    {"DoubleBuffer", "the user's option"},
    {"Mode2X", "the user's option"},
    {"DirtyRects", "the user's option"},
    {"UseMask", "the user's option"},
    {"DoubleBSetting", "the setting as read at start-up"},
    {"RealSpeed", "the user's option"},
    {"FastForward", "a key held now"},
    {"Render_SkipUnchanged", "a switch of the tests"},
    {"StopRequest", "whether the machine runs: a load keeps a paused game paused"},
    {"EmuRunning", "whether the machine runs"},
    {"RomReady", "whether a cartridge is placed; a state needs its cartridge"},
    {"DebugOn", "the debugger's switch, the user's"},
    {"DebugCommand", "the debugger's buttons"},
    {"(anonymous namespace)::DebugText", "the debugger's text"},
    {"FrameLoop_FramesEnded", "a count for measuring tools"},
    {"(anonymous namespace)::bandObserver", "the runner's and tests' hook"},
    {"NES_DroppedWriteObserver", "the runner's watch of the dropped writes"},
    {"(anonymous namespace)::betweenFramesHook", "the frame loop's hook"},
    {"(anonymous namespace)::betweenFrames", "where the frame loop stands"},
    {"(anonymous namespace)::cpuRunBiased", "nesting inside one band; false between frames"},
    {"(anonymous namespace)::inCpuRun", "nesting inside one band; false between frames"},
    {"(anonymous namespace)::depth", "how many loops run"},
    {"(anonymous namespace)::driving", "whether a loop runs"},
    {"(anonymous namespace)::startedDuringRun", "nesting inside one band"},
    {"render_changes::cells", "which pixels are known; a load makes them unknown"},
    {"render_changes::blockChanged", "which pixels are known; a load makes them unknown"},
    {"render_changes::(anonymous namespace)::cacheGeneration", "as render_changes::cells"},
    {"render_changes::(anonymous namespace)::hiddenGeneration", "as render_changes::cells"},
    {"render_changes::(anonymous namespace)::screenGeneration", "as render_changes::cells"},
    {"ROM_Battery", "the cartridge's header, checked by the image's checksum"},
    {"ROM_DataLength", "the cartridge's header"},
    {"ROM_FileName", "the browser's choice"},
    {"ROM_Folder", "the browser's choice"},
    {"ROM_FourScreen", "the cartridge's header"},
    {"ROM_Header", "the cartridge's header"},
    {"ROM_Image", "the cartridge's image, checked by its checksum"},
    {"ROM_ImageBytes", "the cartridge's header"},
    {"ROM_Mapper", "the cartridge's header"},
    {"ROM_MirrorV", "the cartridge's header"},
    {"ROM_OpenPath", "the browser's choice"},
    {"ROM_Title", "the cartridge's title"},
    {"ROM_Trainer", "the cartridge's header"},
    {"ROM_Valid", "the cartridge's header"},
    {"ROM_LoadedName", "which cartridge is placed"},
    {"ROM_PlacedChecksum", "which cartridge is placed: a state of another is refused"},
    {"LoadROM_Placed", "the last load command's outcome"},
    {"Emu", "a window"},
    {"Debugger", "a window"},
    {"OpenROM", "a window"},
    {"Teclas", "a window"},
    {"AcercaDe", "a window"},
    {"ConfigKeys", "a window"},
    {"Ini_FileWriter", "the settings file's writer"},
    {"Ini_FolderWritable", "the settings file's folder test"},
    {"KeyMap", "the user's keys"},
    {"PadMap", "the user's pad buttons"},
    {"StateSlot", "the slot the user chose"},
    {"SaveState_FileWriter", "the state file's writer"},
    {"(anonymous namespace)::pendingSave", "a save waiting for the end of the frame"},
    {"(anonymous namespace)::pendingSaveFor", "a save waiting for the end of the frame"},
    {"(anonymous namespace)::staged", "a load waiting for the end of the frame"},
    {"(anonymous namespace)::stagedFor", "a load waiting for the end of the frame"},
    {"(anonymous namespace)::stagedSlot", "a load waiting for the end of the frame"},
    {"(anonymous namespace)::pads", "the gamepads' buttons held now"},
    {"(anonymous namespace)::padsOnly", "the gamepads' buttons held now"},
    {"(anonymous namespace)::padsKnown", "the key window's wait"},
    {"(anonymous namespace)::current", "the backend in use"},
    {"(anonymous namespace)::BuiltIn()::backend", "the built-in headless backend"},
    {"(anonymous namespace)::TheFramePacer()::pacer", "real speed's clock"},
    {"(anonymous namespace)::Utf8Locale()::locale", "text conversion"},
    {"(anonymous namespace)::noteGeneration", "the note over the picture and its timers"},
    {"(anonymous namespace)::picturesFolder", "the screenshot folder's look-up"},
    {"(anonymous namespace)::clockNow", "the screenshot clock"},
    // Empty objects whose constructors bind the menu commands at start-up; an
    // optimised build keeps no storage for them, a debug build does.
    {"(anonymous namespace)::bindCommands", "binds the main window's commands"},
    {"(anonymous namespace)::bindStateCommands", "binds the state commands"},
    {"Pad_Port", "where the port reads the buttons: Pad_Buttons, or a movie's latch"},
    {"(anonymous namespace)::movieSession", "the movie recorded or played, not the machine"},
    {"MovieSession_Ended", "the movie's end, the runner's and the window's hook"},
    {"(anonymous namespace)::timeHook", "the frame loop's hook for movies and rewind"},
    {"Pad_ReadHook", "rewind's record of the joypad reads"},
    {"(anonymous namespace)::rewindBuffer", "the frames rewind keeps, not the machine"},
    {"Rewind_WaitForNextFrame", "rewind's wait, replaced by tests"},
    {"(anonymous namespace)::timeCommands", "the movie commands' file and status line"},
    {"SaveState_LoadGate", "movies' hooks on the state commands"},
    {"SaveState_SavedHook", "movies' hooks on the state commands"},
    {"SaveState_LoadedHook", "movies' hooks on the state commands"},
};

// Lists the core's symbols with nm, keeps the variables, and looks each name up in the two lists
// above. Only names are compared: an entry in kInState quiets the test but saves nothing, so the
// state code and MachineSnapshot need the variable too. The way back is checked for kInState
// alone, because kNotState also names objects that an optimised build keeps no storage for.
TEST(StateCoversTheMachine, EveryVariableOfTheCoreIsInTheStateOrNamedAsNotTheMachines) {
    // With -C the names come out demangled, as the lists spell them, and --defined-only drops
    // symbols an archive merely refers to. The archives go into the command unquoted, so the macro
    // can hold several, parted by spaces.
    const ProcessResult nm =
        RunProcess("nm -C --defined-only " + std::string(QUILLARO_CORE_ARCHIVES));
    ASSERT_EQ(nm.status, 0) << nm.output;
    std::istringstream lines(nm.output);
    std::string line;
    // A set, since one name can turn up more than once. Names from anonymous namespaces carry no
    // file name, so two files' variables of the same name become one entry here and share one line
    // in the lists.
    std::set<std::string> found;
    // With 16 digits of address, the type letter is at index 17 and the name starts at 19:
    // "0000000000000040 B CPU_A" gives 'B' and "CPU_A". The size is tested first so that the
    // indexing stays inside the line. Blank lines and short headings that name an archive's member
    // drop out.
    while (std::getline(lines, line)) {
        // "ADDRESS T NAME": variables are in the data and zero-filled sections.
        if (line.size() < 19 || line[16] != ' ' || line[18] != ' ') continue;
        const char type = line[17];
        // B and b are zero-filled data, D and d initialised data; the small letter marks a symbol
        // local to its object file, such as one in an anonymous namespace. Code (T, t) and
        // read-only data (R, r) are passed over, as they hold nothing that changes between frames.
        if (std::string("BbDd").find(type) == std::string::npos) continue;
        std::string name = line.substr(19);
        // The demangler shows this tag on names whose type involves the library's newer
        // std::string, and the lists leave it out: "ROM_Title[abi:cxx11]" would be looked up as
        // "ROM_Title". The search repeats until no tag is left, because a function's static can
        // carry one on the function's name and another on its own.
        for (const std::string tag : {"[abi:cxx11]"})
            for (size_t at; (at = name.find(tag)) != std::string::npos;)
                name.erase(at, tag.size());
        // Constants by our own naming (kName), the compiler's own symbols,
        // and the executor's table of labels.
        const size_t last = name.rfind("::");
        // The last part of the name, without its scopes: "(anonymous
        // namespace)::BuiltIn()::backend" gives "backend", while "CPU_A" has no "::" and is taken
        // whole.
        const std::string base = last == std::string::npos ? name : name.substr(last + 2);
        // Constants can still land in D or d, for instance a const table of pointers that the
        // loader has to relocate. "kLabels" is skipped, "kind" and a bare "k" are not. A variable
        // that changes must not be named in this manner, since the test would pass over it.
        if (base.size() > 1 && base[0] == 'k' && std::isupper(static_cast<unsigned char>(base[1])))
            continue;
        // Here rfind with position 0 tests for a prefix. Guard variables are the flags that tell
        // whether a function's static has been built; the static itself, such as
        // BuiltIn()::backend, stays in and needs its entry. Two underscores in a row drop a name
        // wherever they stand, so a variable of the core must not be spelled with them.
        if (name.rfind("guard variable", 0) == 0 || name.rfind("typeinfo", 0) == 0 ||
            name.rfind("vtable", 0) == 0 || name.find("__") != std::string::npos ||
            name.find(".L") == 0 || name.find("::kLabels") != std::string::npos)
            continue;
        found.insert(name);
    }
    // Were the line format another, say 8 digits of address, found would be empty and the next
    // loop would pass without checking anything. One name that must be there stops the test with
    // nm's output, instead of a failure for each name in kInState.
    ASSERT_TRUE(found.count("CPU_Memory")) << "the symbol table was not read:\n" << nm.output;
    // EXPECT rather than ASSERT, so that one run reports all the names without a place.
    for (const std::string& name : found)
        EXPECT_TRUE(kInState.count(name) || kNotState.count(name))
            << name << " is neither in the state nor named as not the machine's";
    // The lists name nothing that is gone.
    for (const std::string& name : kInState)
        EXPECT_TRUE(found.count(name)) << name << " is no longer a variable of the core";
}

} // namespace
