// quillaro-run: loads a cartridge, runs it headless for N frames, optionally
// holds joypad buttons and writes screenshots, and prints the speed.
// --help (kRunUsage in runner.cpp) documents the command line.

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/display.h"
#include "frontend/statecommands.h"
#include "frontend/time/movie.h"
#include "platform/system.h"
#include "platform/png.h"
#include "tools/runner.h"

namespace {

// The statuses that quillaro-run(6) and --help document.
constexpr int kExitBadArguments = 1;
constexpr int kExitWriteFailed = 1; // a PNG file, or standard output
constexpr int kExitMessage = 2;
constexpr int kExitDesync = 3;

void PrintMessage(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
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

    // An unlisted opcode or decimal arithmetic shows its message and ends
    // the program; the backend calls this, then exits with exitCode.
    HeadlessBackend& backend = Run_Backend();
    backend.exitCode = kExitMessage;
    backend.endHook = [&backend] {
        if (!backend.messages.empty())
            PrintMessage(backend.messages.back().caption, backend.messages.back().text);
        else
            std::fprintf(stderr, "quillaro-run: the program ended\n");
    };

    const RunResult result = Run_Cartridge(options);
    if (!result.loaded) {
        PrintMessage(result.caption, result.text);
        return kExitMessage;
    }
    if (!result.stateError.empty()) {
        std::fprintf(stderr, "quillaro-run: %s: the state was not loaded: %s\n",
                     options.loadState.c_str(), result.stateError.c_str());
        return kExitMessage;
    }

    if (!result.movieError.empty()) {
        std::fprintf(stderr, "quillaro-run: %s: the movie was not played: %s\n",
                     options.replay.c_str(), result.movieError.c_str());
        return kExitMessage;
    }

    // A picture sent to standard output is left alone there, so that it can
    // be piped or saved whole; the status line then goes to standard error.
    // Asked before writing: a file replaced by the write is another file.
    std::FILE* statusTo =
        IsStandardOutput(options.png) || IsStandardOutput(options.pngHidden) ? stderr : stdout;
    bool written = true;
    // Pant[0] holds exactly the 256 x 240 picture; Pant[1] the 2x copy.
    if (!options.png.empty())
        written = WriteScreen(options.png, Pant[0], Pant[0].Width(), Pant[0].Height()) && written;
    if (!options.pngHidden.empty())
        written =
            WriteScreen(options.pngHidden, Pant[1], Pant[1].Width(), Pant[1].Height()) && written;

    if (!options.saveState.empty()) {
        std::string error;
        if (!State_WriteFile(options.saveState, result.savedState, error)) {
            std::fprintf(stderr, "quillaro-run: cannot write the state: %s\n", error.c_str());
            written = false;
        }
    }

    if (!options.record.empty()) {
        std::string error;
        if (!State_WriteFile(options.record,
                             std::vector<uint8_t>(result.recordedMovie.begin(),
                                                  result.recordedMovie.end()),
                             error)) {
            std::fprintf(stderr, "quillaro-run: cannot write the movie: %s\n", error.c_str());
            written = false;
        }
    }

    std::fprintf(statusTo, "%s\n", Run_StatusLine(result.frames, result.seconds).c_str());
    if (statusTo == stdout) written = StandardOutputWritten() && written;
    if (result.desyncFrame >= 0) {
        std::fprintf(stderr,
                     "quillaro-run: desync at frame %lld: the machine differs from the "
                     "recording\n",
                     static_cast<long long>(result.desyncFrame));
        return kExitDesync;
    }
    return written ? 0 : kExitWriteFailed;
}
