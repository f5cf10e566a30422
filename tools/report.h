// quillaro-run's verdicts on a run and its JSON report (--report), whose
// fields quillaro-run(6) lists one by one. The report is versioned: a later
// version only adds fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/checks.h"
#include "tools/runner.h"

inline constexpr int kReportVersion = 1;

// How the run ended, as the report's "ended" names it.
enum class RunEnding {
    Frames,       // every frame asked for ran
    Until,        // the --until condition held
    TestResult,   // the test cartridge wrote its result
    FrameLimit,   // the frames ran out before the awaited condition or result
    Message,      // the emulated program ended on one of the emulator's messages
    NotLoaded,    // the cartridge could not be loaded
    StateRefused, // the --load-state file was missing, unreadable or refused
    MovieRefused, // the --replay file was missing, unreadable or refused
    Desync,       // a replay found the machine differing from the recording
};
const char* Report_EndingName(RunEnding ending);
RunEnding Report_Ending(RunResult::End end);

struct PictureVerdict {
    const char* option = ""; // --expect-png or --expect-png-hidden
    const char* screen = ""; // "shown" or "hidden"
    std::string file;
    PngImage expected;
    bool compared = false; // false when the run did not reach its end
    PictureDifference difference;
    uint32_t expectedCrc = 0, foundCrc = 0;
};

struct MemoryVerdict {
    MemoryCheck check;
    bool compared = false;
    std::vector<uint8_t> found;
};

// Compares the screens and memory now; the verdicts keep what was found.
void Report_Compare(PictureVerdict& picture, const Surface& screen);
void Report_Compare(MemoryVerdict& memory);
bool Report_Passed(const PictureVerdict& picture);
bool Report_Passed(const MemoryVerdict& memory);
// One line for a check that failed, without the program's name.
std::string Report_Failure(const PictureVerdict& picture);
std::string Report_Failure(const MemoryVerdict& memory);

struct ReportInput {
    const RunOptions* options = nullptr;
    RunResult result; // as far as the run went
    RunEnding ending = RunEnding::Frames;
    std::string messageCaption, messageText; // for Message and NotLoaded
    std::string stateError;                  // for StateRefused and MovieRefused
    const std::vector<PictureVerdict>* pictures = nullptr;
    const std::vector<MemoryVerdict>* memory = nullptr;
    int exitStatus = 0;
};

// The report, read from the machine as it is now for the checksums.
std::string Report_Json(const ReportInput& input);
