// System operations the emulator calls on the window system. Each goes
// through a replaceable backend: the Qt one for the desktop program, the
// headless one for tests and the command-line runner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Window;

enum class MsgIcon { None, Critical, Exclamation };

class Backend {
  public:
    virtual ~Backend() = default;

    // Runs every pending window event on this thread, then returns.
    virtual void PumpEvents() = 0;
    // The frame loop's pump after every band, 32 times a frame. A backend
    // whose full pump is costly may skip one that comes very soon after the
    // last full pump, as long as no event waits noticeably (see QtBackend).
    virtual void PumpBandEvents() { PumpEvents(); }
    // Like PumpEvents, but first waits (without spinning) until there is at
    // least one event. Used where the caller would otherwise pump in a loop.
    virtual void WaitEvents() { PumpEvents(); }
    // Waits without spinning until `due` (nanoseconds of the monotonic clock,
    // std::chrono::steady_clock) or, where the backend has window events,
    // until some have arrived and run. May return early.
    virtual void WaitEventsUntil(int64_t due);
    // Runs `action` once from the event loop, about `milliseconds` from now.
    // A backend without an event loop of its own may hold it until asked.
    virtual void CallAfter(int milliseconds, std::function<void()> action) = 0;

    // Modal box with one OK button; returns when the user has closed it.
    virtual void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) = 0;
    // Asks for a file: one to write (`save`) or one to open, offered as
    // `suggested` (a path) and among the files `pattern` matches ("*.movie").
    // Empty when the user cancels. A backend without a way to ask cancels.
    virtual std::string AskFileName(bool save, const std::string& caption,
                                    const std::string& suggested, const std::string& pattern) {
        (void)save, (void)caption, (void)suggested, (void)pattern;
        return {};
    }

    // Ends the program at once: no further event runs, nothing is saved. The
    // status is the process's exit status: kExitAsked for an end the user
    // asked for, kExitOnMessage after a message that ends the program.
    [[noreturn]] virtual void EndProgram(int status) = 0;

    // The folder that holds the program, without a trailing separator.
    virtual std::string ProgramFolder() = 0;

    // Opens a text file in the desktop's viewer without waiting for it.
    // `failed` runs (later, from the event loop, or at once) when no viewer
    // could be started or the one started reports failure.
    virtual void OpenTextViewer(const std::string& path, std::function<void()> failed) = 0;

    // Windows. ShowModal returns when the window is hidden or closed.
    virtual void ShowModal(Window& w) = 0;
    virtual void Show(Window& w) = 0;
    virtual void Hide(Window& w) = 0;
    virtual int ScreenHeight() { return 768; }
    // Gives the main window the keyboard focus.
    virtual void FocusMainWindow() {}
};

// The backend in use; a headless one until another is installed.
Backend& CurrentBackend();
void SetBackend(Backend* backend); // nullptr restores the built-in headless one

// Shorthands for the calls the emulation makes.
void PumpEvents();
void PumpBandEvents();
void WaitEvents();
inline constexpr const char* kAppTitle = "Quillaro";
#ifndef QUILLARO_VERSION
#define QUILLARO_VERSION "1.0.8"
#endif
// What the programs print for --version.
inline constexpr const char* kVersionLine = "Quillaro " QUILLARO_VERSION;
void MsgBox(const std::string& text, const std::string& caption = kAppTitle,
            MsgIcon icon = MsgIcon::None);
// The exit statuses of the desktop program's ends, as quillaro(6) lists
// them (a test compares the built page with these): an end the user asked
// for (Quit, closing the window), and an end on an error message ("Errr in
// INI File", a processor fault).
inline constexpr int kExitAsked = 0;
inline constexpr int kExitOnMessage = 1;
[[noreturn]] void EndProgram(int status = kExitAsked);
std::string ProgramFolder();
// The folder of the running executable as the system names it, byte for byte
// (from /proc/self/exe), without a trailing separator; empty when unknown.
std::string ExecutableFolder();
// A file the program ships, such as "readme.txt": the one beside the program
// when it is there, else the installed copy in the data folder (share/quillaro
// of the installation prefix, found relative to the program), else the path
// beside the program all the same.
std::string ProgramFile(const std::string& name);
// Whether this copy of the program is an installed one: the files it ships
// are in the data folder of the install layout, not beside it (a build
// folder and a portable copy carry readme.txt beside the program).
bool ProgramInstalled();
// The user's pictures folder: XDG_PICTURES_DIR as `xdg-user-dir PICTURES`
// reports it, else ~/Pictures; empty when the user has no home folder
// (HomeFolder below: the one look-up of it).
std::string PicturesFolder();
// The user's home folder, without trailing slashes: $HOME when it is an
// absolute path, else (unset, empty or relative) the password database's
// when that is absolute; empty when neither gives one. A relative HOME would
// put files wherever the program was started.
std::string HomeFolder();

