#include "frontend/debugger.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cpu/cpu.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "platform/system.h"

DebuggerWindow Debugger;

DebuggerWindow::DebuggerWindow() : Window("Debugger") {
    Width = 258;
    Height = 215;
    Load = Debugger_Load;
    for (int16_t i = 0; i < 4; ++i)
        Boton_Paso[i].Click = [i] { Boton_Paso_Click(i); };
}

void Debugger_Load() {
    // Right edge on the main window's left edge; a main window near the
    // screen's left edge puts this one partly or wholly off the screen.
    Debugger.Left = Emu.Left - Debugger.Width;
    Debugger.Top = (CurrentBackend().ScreenHeight() - Debugger.Height) / 2;
}

void Boton_Paso_Click(int16_t index) {
    DebugCommand = static_cast<int16_t>(index + 1);
}

void Menu_Emu_Debugg_Click() {
    if (DebugOn) {
        DebugOn = kFalse;
        CurrentBackend().Hide(Debugger);
    } else {
        DebugOn = kTrue;
        DebugCommand = kDebugWait;
        CurrentBackend().Show(Debugger);
    }
}

// Runs inside the loop's wait. DebugCommand stays kDebugClose, so this is called again before each
// instruction left in the band and must stay harmless to repeat.
void Debug_SwitchOff() {
    DebugOn = kFalse;
    CurrentBackend().Hide(Debugger);
}

namespace {

void SetLine(char (&line)[kDisasmLineSize], const std::string& text) {
    // Zeroing the tail makes equal texts equal in DebugState's operator==, which compares whole
    // buffers.
    std::memset(line, 0, sizeof line);
    std::memcpy(line, text.data(), std::min(text.size(), sizeof line - 1));
}

void DisassembleAhead(DebugState& state) {
    int32_t pc = CPU_GetPC();
    for (int i = 3; i < kDisasmLineCount; ++i)
        SetLine(state.DisasmLines[i], CPU_Disassemble());
    // Disassembling moves the PC on; without this the next CPU_Run would start four instructions
    // too far.
    CPU_SetPC(pc);
}

void ShowLines(const DebugState& state) {
    std::string text;
    for (int i = 0; i < kDisasmLineCount; ++i) {
        if (i > 0) text += "\r\n";
        text += state.DisasmLines[i];
    }
    Debugger.Disa.SetText(std::move(text));
    Debugger.Registros.SetText(CPU_RegisterText());
}

} // namespace

void Debug_ShowStep(DebugState& state) {
    ShowLines(state);
    // Lowest line first, so that each is copied up before its own slot is overwritten.
    std::memcpy(state.DisasmLines[0], state.DisasmLines[1], kDisasmLineSize);
    std::memcpy(state.DisasmLines[1], state.DisasmLines[2], kDisasmLineSize);
    std::memcpy(state.DisasmLines[2], state.DisasmLines[3], kDisasmLineSize);
    DisassembleAhead(state);
}

void Debug_RunFormRefresh(DebugState& state) {
    for (int i = 0; i < 3; ++i)
        std::memset(state.DisasmLines[i], 0, kDisasmLineSize);
    // Disassembles before showing, the reverse of Debug_ShowStep, so the boxes are current.
    DisassembleAhead(state);
    ShowLines(state);
}
