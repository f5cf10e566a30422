// quillaro-run: loads a cartridge, runs it headless for N frames, optionally
// holds joypad buttons and writes screenshots, and prints the speed.
// --help (kRunUsage in runner.cpp) documents the command line.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frontend/time/movie.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/display.h"
#include "platform/file.h"
#include "platform/png.h"
#include "platform/system.h"
#include "tools/report.h"
#include "tools/runner.h"

namespace {

// The statuses that quillaro-run(6) and --help document.
constexpr int kExitBadArguments = 1;
constexpr int kExitWriteFailed = 1; // a PNG file, or standard output
constexpr int kExitMessage = 2;
constexpr int kExitCheckFailed = 3; // a picture, memory, test result or replay that differs
constexpr int kExitNotHappened = 4; // the --until condition or a test result

void PrintMessage(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// The report goes through the one writer, as the pictures and states do.
bool WriteTextFile(const std::string& path, const std::string& text) {
    return File_Write(path, text.data(), text.size());
}

bool WriteScreen(const std::string& path, const Surface& screen, int width, int height) {
    if (Png_Write(path, width, height, screen.Pixels())) return true;
    std::fprintf(stderr, "quillaro-run: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// What was printed to standard output reached it; a failed write there (a
// full disk, a reader that has gone) is said on standard error.
bool StandardOutputWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "quillaro-run: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

// Whether path is the file standard output goes to (/dev/stdout, /dev/fd/1,
// the name of the pipe or file it was sent to). A terminal or /dev/null is
// not counted: nothing reads a picture back from those.
bool IsStandardOutput(const std::string& path) {
    struct stat given {
    }, out{};
    return !path.empty() && fstat(1, &out) == 0 && !S_ISCHR(out.st_mode) &&
           stat(path.c_str(), &given) == 0 && given.st_dev == out.st_dev &&
           given.st_ino == out.st_ino;
}

// Reads the expected picture of a check; false, with the reason printed,
// for a file that cannot be read, is not a PNG of ours or has another size.
bool ReadExpected(PictureVerdict& picture, const Surface& screen) {
    std::string error;
    struct stat st {};
    if (stat(picture.file.c_str(), &st) != 0 || access(picture.file.c_str(), R_OK) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = "it is a folder";
    } else if (!Png_Read(picture.file, picture.expected, error)) {
        // The reader's reason.
    } else if (picture.expected.width != screen.Width() ||
               picture.expected.height != screen.Height()) {
        error = "the picture is " + std::to_string(picture.expected.width) + " x " +
                std::to_string(picture.expected.height) + ", the " + picture.screen + " screen " +
                std::to_string(screen.Width()) + " x " + std::to_string(screen.Height());
    } else {
        return true;
    }
    std::fprintf(stderr, "quillaro-run: %s %s: %s\n", picture.option, picture.file.c_str(),
                 error.c_str());
    return false;
}

// Why --test-rom found no result, for its message.
std::string NoResultReason(const RunResult& r) {
    if (!r.testMarked) return "no DE B0 61 at $6001: the cartridge does not speak the protocol";
    if (!r.testStatusWritten) return "nothing written at $6000 since the start or the last reset";
    char text[64];
    std::snprintf(text, sizeof text, "the status at $6000 is $%02X%s", r.testStatus,
                  r.testStatus == 0x80   ? ", running"
                  : r.testStatus == 0x81 ? ", a reset wanted"
                                         : "");
    return text;
}

// Writes the report when one is asked for; false, with the reason printed,
// when it cannot be written.
bool WriteReport(const ReportInput& report) {
    const std::string& path = report.options->report;
    if (path.empty()) return true;
    const std::string text = Report_Json(report);
    if (WriteTextFile(path, text)) return true;
    std::fprintf(stderr, "quillaro-run: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that has gone (quillaro-run --png /dev/stdout x.nes | true) is
    // a failed write like any other, not a silent end by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    RunOptions options;
    bool help = false;
    std::string error;
    if (!Run_ParseArguments(args, options, help, error)) {
        std::fprintf(stderr, "quillaro-run: %s\n\n%s", error.c_str(), kRunUsage);
        return kExitBadArguments;
    }
    if (help) {
        std::fputs(kRunUsage, stdout);
        return StandardOutputWritten() ? 0 : kExitWriteFailed;
    }
    if (options.version) {
        std::printf("%s\n", kVersionLine);
        return StandardOutputWritten() ? 0 : kExitWriteFailed;
    }

    // The expected pictures are read before anything runs: a file that is
    // not what was asked for is a usage error, found at once.
    std::vector<PictureVerdict> pictures;
    for (const auto& [option, screen, file, surface] :
         {std::tuple{"--expect-png", "shown", &options.expectPng, &Pant[0]},
          std::tuple{"--expect-png-hidden", "hidden", &options.expectPngHidden, &Pant[1]}}) {
        if (file->empty()) continue;
        PictureVerdict picture;
        picture.option = option;
        picture.screen = screen;
        picture.file = *file;
        if (!ReadExpected(picture, *surface)) return kExitBadArguments;
        pictures.push_back(std::move(picture));
    }
    std::vector<MemoryVerdict> memory;
    for (const MemoryCheck& check : options.expects)
        memory.push_back(MemoryVerdict{check, false, {}});

    ReportInput report;
    report.options = &options;
    report.pictures = &pictures;
    report.memory = &memory;

    // An unlisted opcode or decimal arithmetic shows its message and ends
    // the program; the backend calls this, then exits with exitCode.
    HeadlessBackend& backend = Run_Backend();
    backend.exitCode = kExitMessage;
    backend.endHook = [&backend, &report] {
        if (!backend.messages.empty()) {
            PrintMessage(backend.messages.back().caption, backend.messages.back().text);
            report.messageCaption = backend.messages.back().caption;
            report.messageText = backend.messages.back().text;
        } else {
            std::fprintf(stderr, "quillaro-run: the program ended\n");
        }
        report.result = Run_SoFar();
        report.ending = RunEnding::Message;
        report.exitStatus = kExitMessage;
        WriteReport(report); // the status stays the message's
    };

    const RunResult result = Run_Cartridge(options);
    report.result = result;
    if (!result.loaded) {
        PrintMessage(result.caption, result.text);
        report.ending = RunEnding::NotLoaded;
        report.messageCaption = result.caption;
        report.messageText = result.text;
        report.exitStatus = kExitMessage;
        WriteReport(report);
        return kExitMessage;
    }
    if (!result.stateError.empty()) {
        std::fprintf(stderr, "quillaro-run: %s: the state was not loaded: %s\n",
                     options.loadState.c_str(), result.stateError.c_str());
        report.ending = RunEnding::StateRefused;
        report.stateError = result.stateError;
        report.exitStatus = kExitMessage;
        WriteReport(report);
        return kExitMessage;
    }
    if (!result.movieError.empty()) {
        std::fprintf(stderr, "quillaro-run: %s: the movie was not played: %s\n",
                     options.replay.c_str(), result.movieError.c_str());
        report.ending = RunEnding::MovieRefused;
        report.stateError = result.movieError;
        report.exitStatus = kExitMessage;
        WriteReport(report);
        return kExitMessage;
    }
    report.ending =
        result.desyncFrame >= 0 ? RunEnding::Desync : Report_Ending(result.ended);

    // A picture sent to standard output is left alone there, so that it can
    // be piped or saved whole; the status line then goes to standard error.
    // Asked before writing: a file replaced by the write is another file.
    std::FILE* statusTo = IsStandardOutput(options.png) || IsStandardOutput(options.pngHidden) ||
                                  IsStandardOutput(options.report)
                              ? stderr
                              : stdout;

    // The checks, at the frame where the run ended.
    bool failed = false;
    for (PictureVerdict& p : pictures) {
        Report_Compare(p, p.screen[0] == 's' ? Pant[0] : Pant[1]);
        if (!Report_Passed(p)) {
            std::fprintf(stderr, "quillaro-run: %s\n", Report_Failure(p).c_str());
            failed = true;
        }
    }
    for (MemoryVerdict& m : memory) {
        Report_Compare(m);
        if (!Report_Passed(m)) {
            std::fprintf(stderr, "quillaro-run: %s\n", Report_Failure(m).c_str());
            failed = true;
        }
    }
    // A replay that found the machine differing stopped there.
    if (result.desyncFrame >= 0) failed = true;
    bool awaitedMissing = false;
    if (options.testRom) {
        if (!result.testText.empty()) {
            std::fputs(result.testText.c_str(), statusTo);
            if (result.testText.back() != '\n') std::fputc('\n', statusTo);
        }
        if (result.ended == RunResult::End::TestResult) {
            if (result.testStatus != 0) {
                std::fprintf(stderr, "quillaro-run: --test-rom: the cartridge's result is %d\n",
                             result.testStatus);
                failed = true;
            }
        } else {
            std::fprintf(stderr, "quillaro-run: --test-rom: no result within %lld frames (%s)\n",
                         static_cast<long long>(options.frames), NoResultReason(result).c_str());
            awaitedMissing = true;
        }
    }
    if (options.haveUntil && result.ended != RunResult::End::Until) {
        std::fprintf(stderr, "quillaro-run: --until %s did not happen within %lld frames\n",
                     options.until.text.c_str(), static_cast<long long>(options.frames));
        awaitedMissing = true;
    }

    bool written = true;
    // Pant[0] holds exactly the 256 x 240 picture; Pant[1] the 2x copy.
    if (!options.png.empty())
        written = WriteScreen(options.png, Pant[0], Pant[0].Width(), Pant[0].Height()) && written;
    if (!options.pngHidden.empty())
        written =
            WriteScreen(options.pngHidden, Pant[1], Pant[1].Width(), Pant[1].Height()) && written;
    for (const auto& [diff, picture] : {std::pair{&options.diffPng, "shown"},
                                        std::pair{&options.diffPngHidden, "hidden"}}) {
        if (diff->empty()) continue;
        for (const PictureVerdict& p : pictures) {
            if (std::string(p.screen) != picture) continue;
            const std::vector<uint32_t> marked =
                Check_DiffPicture(p.screen[0] == 's' ? Pant[0] : Pant[1], p.expected);
            if (Png_Write(*diff, p.expected.width, p.expected.height, marked.data())) continue;
            std::fprintf(stderr, "quillaro-run: cannot write %s: %s\n", diff->c_str(),
                         std::strerror(errno));
            written = false;
        }
    }

    if (!options.saveState.empty()) {
        std::string error;
        if (!SaveState_WriteFile(options.saveState, result.savedState, error)) {
            std::fprintf(stderr, "quillaro-run: cannot write the state: %s\n", error.c_str());
            written = false;
        }
    }

    if (!options.record.empty()) {
        std::string error;
        if (!SaveState_WriteFile(
                options.record,
                std::vector<uint8_t>(result.recordedMovie.begin(), result.recordedMovie.end()),
                error)) {
            std::fprintf(stderr, "quillaro-run: cannot write the movie: %s\n", error.c_str());
            written = false;
        }
    }

    int status = !written        ? kExitWriteFailed
                 : awaitedMissing ? kExitNotHappened
                 : failed         ? kExitCheckFailed
                                  : 0;
    report.exitStatus = status;
    if (!WriteReport(report)) status = kExitWriteFailed;

    std::fprintf(statusTo, "%s\n", Run_StatusLine(result.frames, result.seconds).c_str());
    if (statusTo == stdout && !StandardOutputWritten()) status = kExitWriteFailed;
    if (result.desyncFrame >= 0)
        std::fprintf(stderr,
                     "quillaro-run: desync at frame %lld: the machine differs from the "
                     "recording\n",
                     static_cast<long long>(result.desyncFrame));
    return status;
}
