// The desktop program: the Qt backend installed, the main window shown (its
// Load event is the start-up), then the window system's event loop.
#include <QApplication>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/commandline.h"
#include "frontend/mainwindow.h"
#include "platform/system.h"
#include "qt/mainwindow_view.h"
#include "qt/qt_backend.h"
#include "qt/views.h"

namespace {

// Whether a window system is named, or a platform chosen on purpose
// (QT_QPA_PLATFORM, -platform, -display); without one Qt aborts with advice
// about reinstalling that does not apply.
bool DisplayNamed(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-platform", "--platform", "-display", "--display"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

// While the application connects to the window system, Qt's messages are
// held back: if no platform starts, Qt's abort (with advice about
// reinstalling) becomes one line and status 1; if one does, they are passed
// on as they came.
struct HeldMessage {
    QtMsgType type;
    std::string category, text;
};
QtMessageHandler passOn = nullptr;
std::vector<HeldMessage>& Held() {
    static std::vector<HeldMessage> held;
    return held;
}

// The command line, for naming what was asked for when nothing opens.
std::vector<std::string> arguments;

// What the user asked the window system for: the -platform and -display
// options when any is given (they win over the environment), else the
// environment's DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
std::string WhatWasAskedFor() {
    std::string named;
    const auto add = [&named](const std::string& what) {
        named += (named.empty() ? "" : ", ") + what;
    };
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        for (const char* option : {"-platform", "--platform", "-display", "--display"})
            if (arguments[i] == option) add(arguments[i] + " " + arguments[i + 1]);
    if (!named.empty()) return named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) add(std::string(name) + "=" + value);
    }
    return named.empty() ? "the platform asked for" : named;
}

void WhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string named = WhatWasAskedFor();
        std::fprintf(stderr, "quillaro: a graphical display is needed (none could be opened: %s)\n",
                     named.c_str());
        std::_Exit(kExitNoDisplay);
    }
    Held().push_back({type, context.category ? context.category : "default", text.toStdString()});
}

void Connected() {
    qInstallMessageHandler(passOn); // Qt's own
    for (const HeldMessage& m : Held()) {
        if (!passOn) break;
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
        passOn(m.type, context, QString::fromStdString(m.text));
    }
    Held().clear();
}

// The status after --help or --version: a text that did not reach standard
// output (a full disk, a closed pipe) is a failure, not a silent success.
int PrintedAll() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitAsked;
    std::fprintf(stderr, "quillaro: cannot write to standard output: %s\n", std::strerror(errno));
    return kExitOutputFailed;
}

} // namespace

int main(int argc, char** argv) {
    // Read before Qt starts, so that --help and --version need no display.
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case CommandLine::Action::Help:
        std::signal(SIGPIPE, SIG_IGN); // a reader that has gone is a failed write
        std::fputs(kCommandLineUsage, stdout);
        return PrintedAll();
    case CommandLine::Action::Version:
        std::signal(SIGPIPE, SIG_IGN);
        std::printf("%s\n", kVersionLine);
        return PrintedAll();
    case CommandLine::Action::Refused:
        std::fprintf(stderr, "quillaro: %s\n\n%s", line.error.c_str(), kCommandLineUsage);
        return kExitRefusedOption;
    case CommandLine::Action::Run: break;
    }
    if (!DisplayNamed(argc, argv)) {
        std::fputs("quillaro: a graphical display is needed (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set)\n",
                   stderr);
        return kExitNoDisplay;
    }

    arguments.assign(argv, argv + argc);
    passOn = qInstallMessageHandler(WhileConnecting);
    QApplication app(argc, argv);
    Connected();
    QGuiApplication::setDesktopFileName("org.quillaro.quillaro");
    QApplication::setApplicationName("Quillaro");

    QtBackend backend;
    SetBackend(&backend);
    RegisterAllWindowViews(backend);
    // Without pads, or where SDL cannot read them, the keyboard alone plays.
    backend.EnableGamepads();

    Emu.Load = Emu_Load;
    backend.Show(Emu);
    // From the event loop, as a menu command runs: the run it starts lasts
    // until the machine stops.
    if (line.hasFile) QTimer::singleShot(0, &app, [file = line.file] { Emu_OpenFile(file); });
    return QApplication::exec();
}
