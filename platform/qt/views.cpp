/*
 * Registers the main window, debugger, ROM-opening and help views with one Qt backend, in that
 * fixed order.
 */
#include "platform/qt/views.h"

#include "platform/qt/debugger_view.h"
#include "platform/qt/dialog_views.h"
#include "platform/qt/mainwindow_view.h"

void RegisterAllWindowViews(QtBackend& backend) {
    RegisterMainWindowView(backend);
    RegisterDebuggerView(backend);
    RegisterOpenROMView(backend);
    RegisterHelpWindowViews(backend);
}
