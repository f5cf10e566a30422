// Qt wants a runtime folder; where the session names none (su, CI) it makes
// /tmp/runtime-USER and leaves it there. The tests' Qt applications use one
// in the build tree instead, made when the build is configured.
#pragma once

#include <QtGlobal>

inline void UseTestRuntimeFolder() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QUILLARO_BINARY_DIR "/tests/runtime");
}
