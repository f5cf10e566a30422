/*
 * Routes the emulator's system calls to one replaceable backend and finds the program's and the
 * user's folders. The free functions look the backend up through CurrentBackend at each call, so a
 * SetBackend takes effect from the next call on. File lookups build on the backend's
 * ProgramFolder, while ExecutableFolder asks the kernel directly. PicturesFolder runs an external
 * program through FirstLineOf and falls back on HomeFolder; both strip trailing slashes so that
 * their results can be compared as text.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/headless.h"

namespace {
// Built on first use, so it also works when called during the static initialisation of other
// files.
HeadlessBackend& BuiltIn() {
    static HeadlessBackend backend;
    return backend;
}
// Not owned: nothing here deletes it, so an installed backend must outlive its use or be replaced
// first. Null selects BuiltIn().
Backend* current = nullptr;
} // namespace

Backend& CurrentBackend() {
    return current ? *current : BuiltIn();
}
void SetBackend(Backend* backend) {
    current = backend;
}

void Backend::WaitEventsUntil(int64_t due) {
    // Nothing to wait for but the time.
    timespec at{};
    // Splits nanoseconds into seconds and remainder: 2500000000 gives 2 s and 500000000 ns.
    at.tv_sec = static_cast<time_t>(due / 1000000000);
    at.tv_nsec = static_cast<long>(due % 1000000000);
    // The call returns its error instead of setting errno. Because the time is absolute, resuming
    // after a signal does not lengthen the wait, and a time already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void PumpEvents() {
    CurrentBackend().PumpEvents();
}
void PumpBandEvents() {
    CurrentBackend().PumpBandEvents();
}
void WaitEvents() {
    CurrentBackend().WaitEvents();
}
void MsgBox(const std::string& text, const std::string& caption, MsgIcon icon) {
    CurrentBackend().MessageBox(text, caption, icon);
}
void EndProgram(int status) {
    CurrentBackend().EndProgram(status);
    std::abort(); // a backend's EndProgram never returns; this keeps that promise
}
std::string ProgramFolder() {
    return CurrentBackend().ProgramFolder();
}

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        // readlink cuts a long path silently and adds no terminator, so only a result shorter than
        // the buffer is known to be whole. A full buffer is doubled and read again, up to 1 MiB.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        if (path.size() >= (size_t{1} << 20)) return {};
        path.resize(path.size() * 2);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.front() != '/') return {};
    // "/usr/bin/app" gives "/usr/bin"; "/app" gives "/", which would otherwise become empty and
    // read as unknown.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The build sets this from the install layout, e.g. "../share/quillaro".
#ifndef QUILLARO_DATA_FROM_BIN
#define QUILLARO_DATA_FROM_BIN "../share/quillaro"
#endif

std::string ProgramFile(const std::string& name) {
    auto exists = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0;
    };
    const std::string folder = ProgramFolder();
    const std::string beside = folder + "/" + name;
    if (exists(beside)) return beside;
    const std::string installed = folder + "/" QUILLARO_DATA_FROM_BIN "/" + name;
    if (!exists(installed)) return beside;
    // Resolves the ".." and any symbolic links: "/usr/bin/../share/x" becomes "/usr/share/x" where
    // no links are involved. realpath allocates the result, hence the free.
    if (char* real = realpath(installed.c_str(), nullptr)) {
        std::string path = real;
        std::free(real);
        return path;
    }
    return installed;
}

bool ProgramInstalled() {
    struct stat st {};
    const std::string folder = ProgramFolder();
    return stat((folder + "/readme.txt").c_str(), &st) != 0 &&
           stat((folder + "/" QUILLARO_DATA_FROM_BIN "/readme.txt").c_str(), &st) == 0;
}

namespace {

// The first line that a program prints, or "" when it cannot be started,
// fails, or has not finished within `timeoutMs` (then it is killed): the
// caller waits for it, so it must not hang the window.
std::string FirstLineOf(const char* const argv[], int timeoutMs) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate made as descriptor 1 lacks the close-on-exec flag, so it survives into the
    // program while the original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or read would never report end of file.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {};
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    bool finished = false;
    while (text.size() < 65536) {
        // Recomputed on each pass, so neither signals nor output arriving in small pieces extend
        // the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[1024];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Only end of file counts as finished; a read error, the timeout or reaching the
            // 65536-byte limit leaves it false, and the output is discarded.
            finished = n == 0;
            break;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    // Without a newline, find returns npos and the whole text is the line.
    return text.substr(0, text.find('\n'));
}

std::string WithoutTrailingSlashes(std::string path) {
    // Stops at one character so that the root stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string HomeFolder() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    return WithoutTrailingSlashes(home);
}

std::string PicturesFolder() {
    const std::string home = HomeFolder();
    // xdg-user-dir answers the home folder itself for a folder that is not
    // set up (or set to the home folder, which turns it off): ~/Pictures then.
    const char* const lookUp[] = {"xdg-user-dir", "PICTURES", nullptr};
    const std::string dir = WithoutTrailingSlashes(FirstLineOf(lookUp, 2000));
    if (!dir.empty() && dir.front() == '/' && dir != home) return dir;
    if (home.empty()) return {};
    return home + (home == "/" ? "Pictures" : "/Pictures");
}
