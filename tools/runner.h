// The headless runner's work, shared by quillaro-run and the cartridge tests:
// its command line, and a run of a cartridge through the same load command
// steps and frame loop as the desktop program, with the headless backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/surface.h"
#include "tools/checks.h"

inline constexpr int kBandsPerFrame = 32;

// From frame `frame` on (0 = before the first), Pad_Buttons holds `buttons`.
struct RunPress {
    int64_t frame = 0;
    uint8_t buttons = 0;
};

struct RunOptions {
    int64_t frames = 60;
    int16_t frameSkip = 0;
    bool doubleBuffer = false;
    bool mask = false;
    bool realSpeed = false;        // paced to the console's 60.0988 frames per second
    bool version = false;          // --version: print kVersionLine, run nothing
    std::vector<RunPress> presses; // as given; a later one wins on the same frame
    std::string png;               // Pant[0], 256 x 240, after the last frame
    std::string pngHidden;         // Pant[1], whole
    std::string cartridge;
    std::string loadState; // put in place before the first frame
    std::string saveState; // written after the last frame
    bool framesGiven = false; // --frames was given
    std::string record;    // the run's input as a movie, written after the last frame
    std::string replay;    // a movie to play; its length is the run's unless --frames is less
    // The checks after the last frame, and what they write.
    std::string expectPng, expectPngHidden; // compared with Pant[0], Pant[1]
    std::string diffPng, diffPngHidden;     // where they differ
    std::vector<MemoryCheck> expects;
    // Awaited: the run ends at the end of the first frame where it holds;
    // frames is then the limit.
    bool haveUntil = false;
    Condition until;
    bool testRom = false; // awaits the test cartridges' result at $6000
    std::string report;   // JSON
    // Called at the end of every frame with the number of frames run so far,
    // before that frame's presses apply; tests use it to act between frames.
    std::function<void(int64_t frame)> afterFrame;
};

extern const char* const kRunUsage;

// Parses the arguments that follow the program name. Returns false with a
// one-line reason in error for bad arguments; sets help for -h / --help.
bool Run_ParseArguments(const std::vector<std::string>& args, RunOptions& options, bool& help,
                        std::string& error);
// "start,right" -> bits of Pad_Buttons; "" -> 0. Names are a, b, select,
// start, up, down, left, right, in any letter case.
bool Run_ParseButtons(const std::string& text, uint8_t& buttons);

struct RunResult {
    bool loaded = false; // false: the load showed the message below
    std::string caption, text;
    // --load-state refused or unreadable (loaded stays true): the reason.
    std::string stateError;
    // --save-state: the state after the last frame, to be written.
    std::vector<uint8_t> savedState;
    // --replay refused or unreadable (loaded stays true): the reason.
    std::string movieError;
    // --replay: the first checkpoint at which the machine differed, -1 for none.
    int64_t desyncFrame = -1;
    // --record: the movie's text, to be written.
    std::string recordedMovie;
    int64_t frames = 0; // frames run
    double seconds = 0; // wall-clock time of the frame loop

    // Why the frames ended: all of them ran (Frames), the --until condition
    // held (Until), the test cartridge wrote its result (TestResult), or the
    // limit came first (Limit).
    enum class End { Frames, Until, TestResult, Limit };
    End ended = End::Frames;

    // --test-rom: what the cartridge wrote from $6000 up, as far as the run
    // went. The result counts only once the mark DE B0 61 is at $6001.
    bool testMarked = false;
    bool testStatusWritten = false;
    uint8_t testStatus = 0; // $80 running, $81 reset wanted, below $80 the result
    std::string testText;   // from $6004 to the first 0
    int testResets = 0;
};

// The backend that Run_Cartridge installs. Its endHook runs when the emulated
// program ends on one of its messages (quillaro-run prints it and exits 2).
HeadlessBackend& Run_Backend();

// Sets the values the main window's start-up would set, without the settings
// file (CyclesPerLine 86, Mode2X and DirtyRects on, DebugOn off, the options
// given), loads the cartridge as the Load ROM command does after the browser,
// and runs options.frames frames with the presses. Reads the --load-state
// file; writes no file (the saved state is returned).
RunResult Run_Cartridge(const RunOptions& options);

// FNV-1a (64 bits) over pixels, each as four bytes, lowest first; the
// surface form covers every pixel of the surface.
uint64_t Run_PixelHash(const uint32_t* pixels, size_t count);
uint64_t Run_PictureHash(const Surface& surface);

// What the run in progress has done so far (frames, seconds, the test
// cartridge's bytes), for a run that ends on a message inside the loop.
RunResult Run_SoFar();

// Frames from the end of the frame in which a test cartridge asks for a
// reset to the end of the frame at which it is done: the first count of
// frames of 100 ms or more (6 frames take 99.8 ms at 60.0988 per second).
inline constexpr int64_t kTestResetDelayFrames = 7;

// "frames=N seconds=S fps=F"
std::string Run_StatusLine(int64_t frames, double seconds);
