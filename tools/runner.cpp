/*
 * Parses the command line into RunOptions, then runs one cartridge with the headless backend
 * installed and returns a RunResult. Run_Cartridge sets the emulator's globals, loads the
 * cartridge, fills the file-level schedule and enters the frame loop through Menu_Emu_Start_Click.
 * While the loop runs, OnBand is called back with nothing but a scan line, so it works from
 * schedule and protocol: it counts bands, sets the buttons, decides when to stop, and takes the
 * saved state. Both globals are filled before the loop starts, and Run_SoFar reads them when a run
 * has to be reported from inside the loop. One run at a time can be in progress, since this state
 * is shared.
 */
#include "tools/runner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "cartridge/ines.h"
#include "cartridge/mapping.h"
#include "cpu/cpu.h"
#include "frontend/frameloop.h"
#include "frontend/input/joypad_buttons.h"
#include "frontend/loadrom.h"
#include "frontend/mainwindow.h"
#include "frontend/pacer.h"
#include "frontend/run_flags.h"
#include "frontend/time/movie.h"
#include "frontend/time/moviesession.h"
#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/display.h"
#include "platform/system.h"
#include "ppu/io.h"
#include "ppu/render.h"

// A plain literal, so its numbers are not tied to the code: the default of 60 frames is
// RunOptions::frames, the 32 bands are kBandsPerFrame and the 100 ms stand behind
// kTestResetDelayFrames. A change to one of these, or to an option in Run_ParseArguments, has to
// be made here too.
const char* const kRunUsage =
    "Usage: quillaro-run [--frames N] [--frameskip N] [--double-buffer] [--mask]\n"
    "                    [--press FRAME:BUTTONS]... [--png FILE] [--png-hidden FILE]\n"
    "                    [--real-speed] [--load-state FILE] [--save-state FILE]\n"
    "                    [--record FILE | --replay FILE]\n"
    "                    [--until CONDITION | --test-rom] [--expect ADDR=BYTES]...\n"
    "                    [--expect-png FILE [--diff-png OUT]]\n"
    "                    [--expect-png-hidden FILE [--diff-png-hidden OUT]]\n"
    "                    [--report FILE] [--] CARTRIDGE\n"
    "       quillaro-run --version\n"
    "\n"
    "Loads an iNES cartridge image, runs it without a window through the same\n"
    "frame loop as the desktop program and prints the speed. A frame is 32 bands\n"
    "of 688 processor cycles. quillaro.ini is neither read nor written.\n"
    "\n"
    "  --frames N             run N frames (default 60); with --until or --test-rom,\n"
    "                         the most frames to wait\n"
    "  --frameskip N          draw every N-th frame only (default 0: every frame)\n"
    "  --double-buffer        copy each drawn frame, doubled, into the hidden screen\n"
    "                         (only the 16 x 16 blocks that changed)\n"
    "  --mask                 draw sprites through their masks (Use Video Mask)\n"
    "  --press FRAME:BUTTONS  from frame FRAME on (0 is the first), hold BUTTONS\n"
    "                         until the next --press; BUTTONS is a comma-separated\n"
    "                         list of a, b, select, start, up, down, left, right;\n"
    "                         an empty list releases them all (--press 90:)\n"
    "  --png FILE             after the last frame, write the shown screen\n"
    "                         (256 x 240) to FILE as PNG\n"
    "  --png-hidden FILE      after the last frame, write the hidden screen\n"
    "                         (512 x 480) to FILE as PNG\n"
    "  --real-speed           run at the console's speed, 60.0988 frames per second,\n"
    "                         instead of as fast as the machine allows\n"
    "  --load-state FILE      before the first frame, put the machine in the state\n"
    "                         saved in FILE (by --save-state or the desktop program's\n"
    "                         Save State) for this same cartridge\n"
    "  --save-state FILE      after the last frame, save the machine's state to FILE;\n"
    "                         a run with --load-state FILE goes on from there exactly\n"
    "  --record FILE          write the run's input (from --press) to FILE as a movie,\n"
    "                         starting at power-on, or at the --load-state state\n"
    "  --replay FILE          play the movie in FILE (recorded by --record or the\n"
    "                         desktop program) for its length, or --frames if less;\n"
    "                         at every checkpoint the machine must be the recording's\n"
    "\n"
    "Checks (after the last frame; a failed one is exit status 3):\n"
    "  --expect ADDR=BYTES    the bytes from ADDR are BYTES, as the processor reads\n"
    "                         them; hex, '$' optional (--expect 0300=48454C4C4F);\n"
    "                         may be given again\n"
    "  --expect-png FILE      the shown screen is the picture in FILE (8-bit RGB or\n"
    "                         RGBA PNG, 256 x 240, such as --png writes)\n"
    "  --expect-png-hidden FILE  the hidden screen is the picture in FILE (512 x 480)\n"
    "  --diff-png OUT         write the --expect-png picture faded, with each pixel\n"
    "                         that differs in red\n"
    "  --diff-png-hidden OUT  the same for --expect-png-hidden\n"
    "  --until CONDITION      end the run at the end of the first frame at which\n"
    "                         CONDITION holds: ADDR=BYTE, ADDR!=BYTE or\n"
    "                         ADDR&MASK=BYTE (or !=), hex; not within --frames is\n"
    "                         exit status 4\n"
    "  --test-rom             run until the cartridge writes a result below $80 at\n"
    "                         $6000 (with DE B0 61 at $6001), doing a Reset 100 ms\n"
    "                         after it writes $81 there; print its text from $6004;\n"
    "                         result 0 passes, another is status 3, none is 4\n"
    "  --report FILE          write what the run did and found to FILE as JSON\n"
    "\n"
    "  -h, --help             show this text\n"
    "  --version              print the version\n"
    "  --                     end of the options: what follows is the cartridge,\n"
    "                         even a name that starts with '-'\n"
    "\n"
    "The last line printed is \"frames=N seconds=S fps=F\": the frames run, the\n"
    "wall-clock seconds they took, and frames per second. When a picture or the\n"
    "report is written to standard output (--png /dev/stdout), that line goes to\n"
    "standard error, so that standard output holds the file alone.\n"
    "\n"
    "Exit status: 0 when the frames ran and every check held; 1 for bad arguments,\n"
    "an expected picture that cannot be read, is not a PNG or has another size, or\n"
    "a PNG, state file, movie, report or standard output that cannot be written;\n"
    "2 when the cartridge cannot be loaded, the --load-state file is missing,\n"
    "unreadable or refused (another cartridge's, incomplete, damaged or from a\n"
    "newer version; the reason is printed), or the emulated program ends on one of\n"
    "its messages (its caption and text are printed first); 3 when a check failed,\n"
    "the test cartridge's result is not 0, or a --replay run finds the machine\n"
    "differing from the recording (\"desync at frame N: the machine differs from the\n"
    "recording\" names the first failing checkpoint); 4 when the --until condition\n"
    "or the test result did not come within the frames. The arguments and the\n"
    "expected pictures are checked before the cartridge is loaded; of the other\n"
    "ends, the first in the order 2, 1, 4, 3 gives the status.\n";

namespace {

// The bound leaves room for the arithmetic done on frame numbers: 2^40 frames are 2^45 bands,
// which int64_t holds easily, as it does a frame number plus the reset delay.
constexpr int64_t kMaxFrames = int64_t{1} << 40;

// The range checked is that of T, so an int16_t refuses 40000 where an int64_t takes it.
// from_chars accepts neither leading spaces nor a plus sign.
template <typename T> bool ParseInteger(const std::string& text, T& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The comparison with last refuses trailing characters: for "60x" from_chars reads 60 without
    // an error but stops at the x.
    return ec == std::errc() && end == last && !text.empty();
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 may be.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "a, b, select, ...": the buttons' names as --press takes them.
std::string ButtonWords() {
    std::string words;
    // The words come from the list Run_ParseButtons searches, so the error message names exactly
    // the buttons that are accepted.
    for (const JoypadButton& button : kJoypadButtonList)
        words += (words.empty() ? "" : ", ") + Lower(button.name);
    return words;
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits at the first colon: "90:a,b" gives frame 90 and the buttons a and b, and "90:" gives an
// empty list, which Run_ParseButtons turns into 0, all released. On failure press may already be
// partly filled, so the caller must drop it.
bool ParsePress(const std::string& text, RunPress& press, std::string& error) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        error = "--press needs FRAME:BUTTONS, got \"" + text + "\"";
        return false;
    }
    if (!ParseInteger(text.substr(0, colon), press.frame) || press.frame < 0 ||
        press.frame > kMaxFrames) {
        error = "--press: bad frame number in \"" + text + "\"";
        return false;
    }
    if (!Run_ParseButtons(text.substr(colon + 1), press.buttons)) {
        error = "--press: unknown button in \"" + text +
                "\" (" + ButtonWords() + ")";
        return false;
    }
    return true;
}

// The options that name one file each; nullptr for any other name.
std::string* FileOption(RunOptions& o, const std::string& name) {
    // The table is rebuilt on each call because it points into the RunOptions passed in. The
    // pointer returned is valid as long as that object is, and the caller both reads it, to find a
    // file named twice, and writes through it.
    const std::pair<const char*, std::string*> files[] = {
        {"--png", &o.png},
        {"--png-hidden", &o.pngHidden},
        {"--load-state", &o.loadState},
        {"--save-state", &o.saveState},
        {"--record", &o.record},
        {"--replay", &o.replay},
        {"--expect-png", &o.expectPng},
        {"--expect-png-hidden", &o.expectPngHidden},
        {"--diff-png", &o.diffPng},
        {"--diff-png-hidden", &o.diffPngHidden},
        {"--report", &o.report},
    };
    for (const auto& [option, file] : files)
        if (name == option) return file;
    return nullptr;
}

// The same name, or two names of one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    // With the error code given, equivalent returns false instead of throwing when a path cannot
    // be examined, so an output file that does not exist yet counts as a different file.
    return std::filesystem::equivalent(a, b, ec);
}

// The frame count and the press schedule of the run in progress, read by
// the band observer, which takes no argument but the scan line.
struct Schedule {
    // Counts calls of the band observer since the run began; the frame number is derived from it
    // by dividing by kBandsPerFrame, and frames below is the limit, not a count.
    int64_t bands = 0;
    int64_t frames = 0;
    std::vector<RunPress> presses; // by frame
    // Index of the first press not yet applied. It moves forward only, which relies on presses
    // being sorted by frame.
    size_t next = 0;
    std::function<void(int64_t)> afterFrame;
    bool saveState = false;
    // This and the pointers below refer to objects owned by Run_Cartridge or its caller, so they
    // are meant for use while that run lasts.
    std::vector<uint8_t>* savedState = nullptr;
    const Movie* replay = nullptr;
    const Condition* until = nullptr;
    bool testRom = false;
    RunResult* result = nullptr;
    int64_t resetDue = -1; // the frame at whose end a reset asked for is done
    std::chrono::steady_clock::time_point start;
    // True from just before the loop is entered until it has returned; Run_SoFar measures time
    // from start only while this is set.
    bool started = false;
};
// Replaced by a fresh Schedule at the start of each run that gets past loading and reading its
// files, so no counter or press is carried over from the run before.
Schedule schedule;

// What the test cartridges write from $6000 up, taken from the bus: this
// machine drops those writes, so nothing can be read back there.
struct ProtocolBytes {
    // Covers $6000 to $7FFF. Status is at offset 0, the mark at 1 to 3 and the text from 4.
    uint8_t bytes[0x2000] = {};
    // Tells a status of 0, which means passed, from a byte that merely starts out as 0.
    bool statusWritten = false;
};
ProtocolBytes protocol;

void OnDroppedWrite(int32_t address, uint8_t value) {
    // An address below $6000 wraps to a very large unsigned offset, so the single comparison that
    // follows refuses both sides of the range: $5FFF becomes 0xFFFFFFFF and $8000 becomes 0x2000.
    const uint32_t offset = static_cast<uint32_t>(address) - 0x6000;
    if (offset >= sizeof protocol.bytes) return;
    protocol.bytes[offset] = value;
    if (offset == 0) protocol.statusWritten = true;
}

// The status as the cartridge left it; no text, so nothing is allocated at
// the end of a frame.
void TakeProtocolStatus(RunResult& r) {
    // All three mark bytes must be there before OnBand acts on the status, which keeps an ordinary
    // write to $6000 from ending the run.
    r.testMarked = protocol.bytes[1] == 0xDE && protocol.bytes[2] == 0xB0 &&
                   protocol.bytes[3] == 0x61;
    r.testStatusWritten = protocol.statusWritten;
    r.testStatus = protocol.bytes[0];
}

void TakeProtocol(RunResult& r) {
    TakeProtocolStatus(r);
    r.testText.clear();
    // Text ends at the first 0 or at the end of the window, so a cartridge that never writes a
    // terminator cannot make this read past the array.
    for (size_t i = 4; i < sizeof protocol.bytes && protocol.bytes[i] != 0; ++i)
        r.testText += static_cast<char>(protocol.bytes[i]);
}

// The Reset command's steps as the running loop takes them between frames:
// the screens and sprite memory cleared, the processor reset, and the frame
// timing started again as a newly entered loop starts it.
void ResetBetweenFrames() {
    Emu_ClearScreens();
    CPU_Reset();
    Emu_SetupDisplay();
    FrameLoop_SetPosition(FramePosition{});
}

// The state at the point between frames where the run stops: the loop's
// carries are known only while it runs.
void SaveAtEnd() {
    // Must run while the loop is still active, which is why OnBand calls it right after asking for
    // the stop instead of leaving it to Run_Cartridge. The exception is a run of 0 frames, where
    // no loop is entered.
    MachineState state;
    SaveState_Capture(state);
    SaveState_Encode(state, ROM_PlacedChecksum, *schedule.savedState);
}

// Sets the buttons for the frame about to run, numbered from 0. Run_Cartridge calls it with 0
// before the loop, and OnBand with the count of finished frames, which is the number of the next
// one.
void ApplyPresses(int64_t frame) {
    // A replay holds the movie's buttons, as the recording's presses did.
    if (schedule.replay) {
        // After the last frame of a movie the frame number equals the input's size; there is no
        // entry for it, and the buttons stay as they are.
        if (frame < static_cast<int64_t>(schedule.replay->input.size()))
            Pad_Buttons = schedule.replay->input[static_cast<size_t>(frame)];
        return;
    }
    // Takes every press that has come due, and the last one taken wins. With 90:a and 90:b in that
    // order, both are consumed at frame 90 and b is held. When nothing is due the buttons stay
    // held from before.
    while (schedule.next < schedule.presses.size() &&
           schedule.presses[schedule.next].frame <= frame)
        Pad_Buttons = schedule.presses[schedule.next++].buttons;
}

// At the end of every frame: the awaited condition or test result, the frame
// limit, and a reset that a test cartridge asked for.
void OnBand(int /*scanLine*/) {
    // Called for each band, but goes on only at every 32nd: band 64 is the end of the second frame
    // and gives frame 2. The count goes up before the test, so the first band does not pass for a
    // frame's end.
    if (++schedule.bands % kBandsPerFrame != 0) return;
    const int64_t frame = schedule.bands / kBandsPerFrame;
    if (schedule.afterFrame) schedule.afterFrame(frame);
    ApplyPresses(frame);
    RunResult& r = *schedule.result;
    bool stop = false;
    bool resetWanted = false;
    // Condition and test result are looked at before the frame limit, so one that arrives exactly
    // on the last allowed frame counts as met and not as Limit.
    if (schedule.until && Check_Holds(*schedule.until)) {
        r.ended = RunResult::End::Until;
        stop = true;
    } else if (schedule.testRom) {
        TakeProtocolStatus(r);
        if (r.testMarked && r.testStatusWritten && r.testStatus < 0x80) {
            r.ended = RunResult::End::TestResult;
            stop = true;
        } else if (r.testMarked && r.testStatusWritten && r.testStatus == 0x81) {
            // The due frame is fixed when $81 is first seen and not moved while it stays there.
            // Seen at the end of frame 100, the reset is due at the end of frame 107.
            if (schedule.resetDue < 0) schedule.resetDue = frame + kTestResetDelayFrames;
            resetWanted = frame >= schedule.resetDue;
        }
    }
    // The stop test keeps the limit from overwriting an ending already found in this same frame.
    if (!stop && frame >= schedule.frames) {
        r.ended = schedule.until || schedule.testRom ? RunResult::End::Limit
                                                     : RunResult::End::Frames;
        stop = true;
    }
    if (stop) {
        // StopRequest asks the loop to leave; the state is captured in the same call, before the
        // loop has returned. A stop also takes precedence over a reset due at the same frame.
        StopRequest = kTrue;
        if (schedule.saveState) SaveAtEnd();
    } else if (resetWanted) {
        ResetBetweenFrames();
        // The cartridge writes its status again after the reset.
        protocol.statusWritten = false;
        // Back to -1, so that a later $81 starts a new delay. Together with the cleared
        // statusWritten this stops the old $81, still in protocol.bytes, from asking for another
        // reset.
        schedule.resetDue = -1;
        ++r.testResets;
    }
}

} // namespace

bool Run_ParseButtons(const std::string& text, uint8_t& buttons) {
    // Bits are added name by name, so after a false return buttons may hold those read before the
    // unknown name.
    buttons = 0;
    if (text.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // On the last name comma is npos, and the huge count that results is cut by substr to the
        // rest of the text. Spaces are not trimmed, so "a, b" looks for " b".
        const std::string name = Lower(text.substr(start, comma - start));
        const auto* found =
            std::find_if(std::begin(kJoypadButtonList), std::end(kJoypadButtonList),
                         [&name](const JoypadButton& b) { return Lower(b.name) == name; });
        if (found == std::end(kJoypadButtonList)) return false;
        // The bit is the button's position in kJoypadButtonList: the entry at index 3 gives 1 << 3
        // = 8. Reordering that list therefore changes what each name presses. Naming a button
        // twice has no further effect.
        buttons |= static_cast<uint8_t>(1u << (found - std::begin(kJoypadButtonList)));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Walks the arguments once, then checks the combinations that depend on several options, whose
// order on the command line must not matter. Values are added to options as they are read, so it
// should be passed freshly made, and its contents are not to be used after a false return.
bool Run_ParseArguments(const std::vector<std::string>& args, RunOptions& options, bool& help,
                        std::string& error) {
    help = false;
    bool haveCartridge = false;
    auto takeCartridge = [&](const std::string& arg) {
        if (haveCartridge) {
            error = "more than one cartridge given (" + options.cartridge + ", " + arg + ")";
            return false;
        }
        options.cartridge = arg;
        haveCartridge = true;
        return true;
    };
    bool optionsEnded = false; // after "--", a name that starts with '-' is a cartridge
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            if (!takeCartridge(arg)) return false;
            continue;
        }
        // Options with a value take it from the next argument or after '='.
        std::string name = arg, value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // The split is at the first '=', so a value may contain more of them: --expect=0300=48
            // gives the name --expect and the value 0300=48.
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        // Advances i past the value it takes, so the next argument is used whatever it looks like:
        // after --png, even "--" or a name starting with '-' is the file name.
        auto takeValue = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto noValue = [&]() {
            if (!inlineValue) return true;
            error = name + " takes no value";
            return false;
        };

        // Help and version return at once, without the checks that follow the loop, so no
        // cartridge is needed. An error in an earlier argument is still reported first.
        if (name == "-h" || name == "--help") {
            help = true;
            return true;
        } else if (name == "--version") {
            options.version = true;
            return true;
        } else if (name == "--frames") {
            if (!takeValue()) return false;
            // Kept apart from the number because the default of 60 must not shorten a replay,
            // while a 60 that was asked for must.
            options.framesGiven = true;
            if (!ParseInteger(value, options.frames) || options.frames < 0 ||
                options.frames > kMaxFrames) {
                error = "--frames needs a whole number of 0 or more, got \"" + value + "\"";
                return false;
            }
        } else if (name == "--frameskip") {
            if (!takeValue()) return false;
            if (!ParseInteger(value, options.frameSkip)) {
                error =
                    "--frameskip needs a whole number from -32768 to 32767, got \"" + value + "\"";
                return false;
            }
        } else if (name == "--double-buffer") {
            if (!noValue()) return false;
            options.doubleBuffer = true;
        } else if (name == "--mask") {
            if (!noValue()) return false;
            options.mask = true;
        } else if (name == "--real-speed") {
            if (!noValue()) return false;
            options.realSpeed = true;
        } else if (name == "--press") {
            if (!takeValue()) return false;
            RunPress press;
            if (!ParsePress(value, press, error)) return false;
            options.presses.push_back(press);
        } else if (name == "--expect") {
            if (!takeValue()) return false;
            MemoryCheck check;
            if (!Check_ParseMemory(value, check, error)) return false;
            options.expects.push_back(check);
        } else if (name == "--until") {
            if (!takeValue()) return false;
            if (options.haveUntil) {
                error = "--until given twice (" + options.until.text + ", " + value + ")";
                return false;
            }
            if (!Check_ParseCondition(value, options.until, error)) return false;
            options.haveUntil = true;
        } else if (name == "--test-rom") {
            if (!noValue()) return false;
            options.testRom = true;
        } else if (std::string* file = FileOption(options, name)) {
            if (!takeValue()) return false;
            if (value.empty()) {
                error = name + " needs a file name";
                return false;
            }
            // Keeping only the last would silently drop a file asked for.
            if (!file->empty()) {
                error = name + " given twice (" + *file + ", " + value + ")";
                return false;
            }
            *file = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (!takeCartridge(arg)) {
            return false;
        }
    }
    if (!haveCartridge) {
        error = "no cartridge given";
        return false;
    }
    // A movie holds its own start and buttons.
    if (!options.replay.empty()) {
        // Names the first clash in this order when there are several, so the message speaks of one
        // option at a time.
        const char* clash = !options.record.empty()      ? "--record"
                            : !options.loadState.empty() ? "--load-state"
                            : !options.presses.empty()   ? "--press"
                                                         : nullptr;
        if (clash) {
            error = std::string("--replay cannot be combined with ") + clash +
                    " (the movie holds its start and its buttons)";
            return false;
        }
    }
    if (options.haveUntil && options.testRom) {
        error = "--until and --test-rom both end the run; give one of them";
        return false;
    }
    // Holds references into options, so the two rows below need no copies of the file names; it is
    // used within this function only.
    struct DiffOption {
        const std::string& diff;
        const std::string& expect;
        const char* diffName;
        const char* expectName;
    };
    for (const DiffOption& o :
         {DiffOption{options.diffPng, options.expectPng, "--diff-png", "--expect-png"},
          DiffOption{options.diffPngHidden, options.expectPngHidden, "--diff-png-hidden",
                     "--expect-png-hidden"}}) {
        if (o.diff.empty()) continue;
        if (o.expect.empty()) {
            error = std::string(o.diffName) + " needs " + o.expectName;
            return false;
        }
        // The picture of the differences must not cost the expected one.
        if (SameFile(o.diff, o.expect)) {
            error = std::string(o.diffName) + " " + o.diff + " would replace the expected picture";
            return false;
        }
    }
    return true;
}

HeadlessBackend& Run_Backend() {
    // Built on the first call and kept for the life of the program, so a hook set on it before
    // Run_Cartridge is on the same object the run installs.
    static HeadlessBackend backend;
    return backend;
}

// Works in a fixed order: globals, load, state or movie file, schedule, loop, results. Each early
// return happens before schedule is touched and before an observer is set, so there is nothing to
// undo; loaded, stateError and movieError tell the caller which step stopped it.
RunResult Run_Cartridge(const RunOptions& options) {
    HeadlessBackend& backend = Run_Backend();
    // Emptied first because a message found after the load is taken as the sign that it failed;
    // one left from an earlier run would look like a failure of this one.
    backend.messages.clear();
    SetBackend(&backend);

    // The main window's start-up, with the options in place of the settings.
    UseMask = Bool16(options.mask);
    Emu.Menu_Video_Mask.SetChecked(options.mask);
    DoubleBSetting = options.doubleBuffer ? "1" : "0";
    DoubleBuffer = Bool16(options.doubleBuffer);
    Emu.Menu_Video_DobleBuff.SetChecked(options.doubleBuffer);
    DebugOn = kFalse;
    Mode2X = kTrue;
    DirtyRects = kTrue;
    CyclesPerLine = 86;
    FrameSkip = options.frameSkip;
    RealSpeed = Bool16(options.realSpeed);
    Emu.lblfrmskp.SetCaption(std::to_string(FrameSkip));
    CPU_BuildOpcodeTable();

    // What the browser records for a clicked file: the names in upper case,
    // the folder's as an absolute path, and the path that really names it.
    // That one is opened as given: a short relative name reaches a file
    // whose absolute path is too long to be opened.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(options.cartridge), ec);
    // When the absolute path cannot be formed, the name as given serves for the recorded names
    // too.
    if (ec) path = fs::path(options.cartridge);
    // With /work/games/Demo.nes the file name becomes DEMO.NES and the folder /WORK/GAMES/. The
    // folder must end in a slash, which parent_path leaves off except for the root.
    ROM_FileName = Upper(path.filename().string());
    ROM_Folder = Upper(path.parent_path().string());
    if (ROM_Folder.empty() || ROM_Folder.back() != '/') ROM_Folder += '/';
    ROM_OpenPath = options.cartridge;

    // The Load ROM command from where the browser closed on a chosen file:
    // the screen cleared, the load, the sprite and redraw markers.
    Pant[0].Clear();
    Emu_LoadROM();
    RunResult result;
    if (!backend.messages.empty()) {
        result.caption = backend.messages.back().caption;
        result.text = backend.messages.back().text;
        return result;
    }
    result.loaded = true;
    // Stays null when no state is asked for. Later code uses that to tell a start at power-on from
    // a start at a loaded state.
    std::unique_ptr<MachineState> loaded;
    if (!options.loadState.empty()) {
        loaded = std::make_unique<MachineState>();
        StateError refusal = StateError::None;
        std::string error;
        // Whatever the reason, a non-empty stateError ends the run before the first frame, with
        // loaded still true so that the caller can tell this from a cartridge that failed to load.
        switch (SaveState_ReadFile(options.loadState, *loaded, refusal, error)) {
        case StateRead::Read: break;
        case StateRead::Missing: result.stateError = "no such file"; break;
        case StateRead::Unreadable: result.stateError = error; break;
        case StateRead::Refused:
            result.stateError = SaveState_ErrorText(refusal) + (" (" + error + ")");
            break;
        }
        if (!result.stateError.empty()) return result;
    }
    Movie replay;
    if (!options.replay.empty() &&
        !Movie_ReadFile(options.replay, ROM_PlacedChecksum, replay, result.movieError))
        return result;
    SpritesDrawn = kFalse;
    RedrawAll = kTrue;
    ShowStatusIcon(Emu.imgload);

    schedule = Schedule{};
    schedule.result = &result;
    schedule.until = options.haveUntil ? &options.until : nullptr;
    schedule.testRom = options.testRom;
    schedule.frames = options.frames;
    if (!options.replay.empty()) {
        schedule.replay = &replay;
        const int64_t length = static_cast<int64_t>(replay.input.size());
        // A movie of 600 frames runs 600 when --frames is absent, 200 with --frames 200, and 600
        // with --frames 1000.
        schedule.frames = options.framesGiven ? std::min(options.frames, length) : length;
    }
    schedule.presses = options.presses;
    schedule.afterFrame = options.afterFrame;
    schedule.saveState = !options.saveState.empty();
    schedule.savedState = &result.savedState;
    // Must be a stable sort: presses for the same frame keep the order they were given in, and
    // ApplyPresses lets the last of them win.
    std::stable_sort(schedule.presses.begin(), schedule.presses.end(),
                     [](const RunPress& a, const RunPress& b) { return a.frame < b.frame; });
    Pad_Buttons = 0;
    // The observer first acts at the end of frame 1, so the buttons for the first frame have to be
    // set here.
    ApplyPresses(0);

    // A movie starts where the run does; a state loaded is its start.
    const bool movie = !options.record.empty() || !options.replay.empty();
    // Only a desync stops the loop early. Any other end of the movie leaves the frame limit to
    // stop it.
    MovieSession_Ended = [](MovieEnd why) {
        if (why == MovieEnd::Desync) StopRequest = kTrue;
    };
    // Without --load-state the first argument is true and the pointer null, a recording from
    // power-on; otherwise the session receives the loaded state, and the branches below leave it
    // alone.
    if (!options.record.empty()) MovieSession_Record(!loaded, loaded.get());
    if (!options.replay.empty()) MovieSession_Play(replay);

    // Cleared on runs without --test-rom as well, because Run_SoFar reads these bytes whatever the
    // options were.
    protocol = ProtocolBytes{};
    if (schedule.frames == 0) {
        // No loop runs: the state is put in place and taken as a paused
        // machine has it, whose next run starts its frame timing again.
        if (loaded && !movie) SaveState_Apply(*loaded);
        if (schedule.saveState) SaveAtEnd();
        // No frame ended, so nothing was ever checked: an awaited condition counts as not reached
        // even if it would hold already.
        if (options.haveUntil || options.testRom) result.ended = RunResult::End::Limit;
    } else {
        if (loaded && !movie) SaveState_ApplyAtLoopStart(*loaded);
        FrameLoop_SetBandObserver(OnBand);
        // Only a run that awaits a test result watches the dropped writes.
        if (options.testRom) NES_DroppedWriteObserver = OnDroppedWrite;
        // The clock starts after all the setup, so the seconds cover the loop and not the loading
        // of files.
        schedule.start = std::chrono::steady_clock::now();
        schedule.started = true;
        Menu_Emu_Start_Click();
        const auto end = std::chrono::steady_clock::now();
        // Both observers are removed as soon as the loop returns, so that later activity of the
        // machine does not reach this run's schedule.
        NES_DroppedWriteObserver = nullptr;
        FrameLoop_SetBandObserver(nullptr);
        result.seconds = std::chrono::duration<double>(end - schedule.start).count();
    }
    schedule.started = false;
    if (options.testRom) TakeProtocol(result);
    // Whole division drops a frame that was cut short: 70 bands are reported as 2 frames.
    result.frames = schedule.bands / kBandsPerFrame;
    result.desyncFrame = MovieSession_DesyncFrame();
    if (!options.record.empty()) {
        // The recording is stopped before it is taken and turned into text. The stop further down
        // is reached by every run that gets this far, and is the one that ends a replay.
        MovieSession_Stop();
        Movie_Write(MovieSession_Recorded(), result.recordedMovie);
    }
    MovieSession_Stop();
    MovieSession_Ended = nullptr;
    // The result is a local of this function, so the pointer must not outlive it; Run_SoFar checks
    // it for null.
    schedule.result = nullptr;
    schedule.until = nullptr;
    return result;
}

RunResult Run_SoFar() {
    // Works on a copy, because the frame count, the seconds and the test text are normally filled
    // in only after the loop returns, which a run ending on a message does not reach.
    RunResult r = schedule.result ? *schedule.result : RunResult{};
    TakeProtocol(r);
    r.frames = schedule.bands / kBandsPerFrame;
    if (schedule.started)
        r.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - schedule.start)
                .count();
    return r;
}

uint64_t Run_PixelHash(const uint32_t* pixels, size_t count) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i) {
        // Pixels are taken apart by shifting, so the hash does not depend on the byte order of the
        // host: 0x00112233 is fed as 33, 22, 11, 00. The xor comes before the multiplication, as
        // FNV-1a has it; a count of 0 returns the starting value.
        uint32_t pixel = pixels[i];
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= pixel & 0xFF;
            hash *= 0x100000001b3ull;
            pixel >>= 8;
        }
    }
    return hash;
}

uint64_t Run_PictureHash(const Surface& surface) {
    // One factor is cast first so that the product is formed in size_t and not in int.
    return Run_PixelHash(surface.Pixels(), static_cast<size_t>(surface.Width()) * surface.Height());
}

std::string Run_StatusLine(int64_t frames, double seconds) {
    // A run of 0 frames has 0 seconds; the test avoids the division and prints 0.0. For 120 frames
    // in half a second the line is "frames=120 seconds=0.500000 fps=240.0".
    const double fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
    char line[96];
    std::snprintf(line, sizeof line, "frames=%lld seconds=%.6f fps=%.1f",
                  static_cast<long long>(frames), seconds, fps);
    return line;
}
