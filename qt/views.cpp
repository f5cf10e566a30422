/*
 * Hands the same backend by reference to five registration functions in turn, main window first,
 * and keeps no state.
 */
#include "qt/views.h"

#include "qt/debugger_view.h"
#include "qt/dialog_views.h"
#include "qt/keyconfig_view.h"
#include "qt/mainwindow_view.h"

void RegisterAllWindowViews(QtBackend& backend) {
    RegisterMainWindowView(backend);
    RegisterDebuggerView(backend);
    RegisterOpenROMView(backend);
    RegisterHelpWindowViews(backend);
    RegisterConfigKeysView(backend);
}
