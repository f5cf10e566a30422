#include "platform/system.h"

#include <cstdlib>

#include "platform/headless.h"

namespace {
HeadlessBackend& BuiltIn() {
    static HeadlessBackend backend;
    return backend;
}
Backend* current = nullptr;
}  // namespace

Backend& CurrentBackend() { return current ? *current : BuiltIn(); }
void SetBackend(Backend* backend) { current = backend; }

void PumpEvents() { CurrentBackend().PumpEvents(); }
void WaitEvents() { CurrentBackend().WaitEvents(); }
void MsgBox(const std::string& text, const std::string& caption, MsgIcon icon) {
    CurrentBackend().MessageBox(text, caption, icon);
}
void EndProgram() {
    CurrentBackend().EndProgram();
    std::abort();  // a backend's EndProgram never returns; this keeps that promise
}
std::string ProgramFolder() { return CurrentBackend().ProgramFolder(); }
