#include "platform/system.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/headless.h"

namespace {
HeadlessBackend& BuiltIn() {
    static HeadlessBackend backend;
    return backend;
}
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
    at.tv_sec = static_cast<time_t>(due / 1000000000);
    at.tv_nsec = static_cast<long>(due % 1000000000);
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
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        if (path.size() >= (size_t{1} << 20)) return {};
        path.resize(path.size() * 2);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.front() != '/') return {};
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
    if (char* real = realpath(installed.c_str(), nullptr)) {
        std::string path = real;
        std::free(real);
        return path;
    }
    return installed;
}
