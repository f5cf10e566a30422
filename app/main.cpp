// The desktop program: the Qt backend installed, the main window shown (its
// Load event is the start-up), then the window system's event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/mainwindow.h"
#include "platform/qt/mainwindow_view.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/views.h"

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

} // namespace

int main(int argc, char** argv) {
    if (!DisplayNamed(argc, argv)) {
        std::fputs("quillaro: a graphical display is needed (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set)\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("org.quillaro.quillaro");
    QApplication::setApplicationName("Quillaro");

    QtBackend backend;
    SetBackend(&backend);
    RegisterAllWindowViews(backend);
    // Without pads, or where SDL cannot read them, the keyboard alone plays.
    backend.EnableGamepads();

    Emu.Load = Emu_Load;
    backend.Show(Emu);
    return QApplication::exec();
}
