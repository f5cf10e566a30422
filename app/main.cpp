// The desktop program: the Qt backend installed, the main window shown (its
// Load event is the start-up), then the window system's event loop.
#include <QApplication>

#include "frontend/mainwindow.h"
#include "platform/qt/mainwindow_view.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/views.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("org.quillaro.quillaro");
    QApplication::setApplicationName("Quillaro");

    QtBackend backend;
    SetBackend(&backend);
    RegisterAllWindowViews(backend);

    Emu.Load = Emu_Load;
    backend.Show(Emu);
    return QApplication::exec();
}
