// The debugger window Debugger: its controls as control state, its button and
// menu commands, and the display steps of the debug run that the frame loop
// performs while DebugOn is set.
#pragma once

#include <cstdint>

#include "platform/controls.h"

struct DebuggerWindow : Window {
    DebuggerWindow();

    TextBox Registros; // CPU_RegisterText
    TextBox Disa;      // the seven DisasmLines joined by CR LF
    // One Click handler for the group: Boton_Paso_Click(index).
    Button Boton_Paso[4] = {Button("&Passo"), Button("&Correr"), Button("&BreakPt"),
                            Button("&Fechar")};
};

extern DebuggerWindow Debugger;

// Load event: the window stands left of the main window, centred vertically.
void Debugger_Load();
// DebugCommand = index + 1.
void Boton_Paso_Click(int16_t index);
// Click of Menu_Emu_Debugg: switches the debugger on or off.
void Menu_Emu_Debugg_Click();

// The debug run's state, one per running frame loop. A disassembly line is
// at most 27 characters, so fixed buffers hold them; they keep loop records
// small and comparable byte for byte.
inline constexpr int kDisasmLineCount = 7;
inline constexpr int kDisasmLineSize = 32;
struct DebugState {
    int32_t DebugBudget = 0; // cycles left of the current debug band
    char DisasmLines[kDisasmLineCount][kDisasmLineSize] = {};
    bool operator==(const DebugState&) const = default;
};

// The display before an instruction: Disa and Registros show the lines made
// before the previous instruction, then the lines move up by one and lines 3
// to 6 become the four instructions from CPU_PC.
void Debug_ShowStep(DebugState& state);
// The refresh at a shown frame while DebugCommand is kDebugRun: lines 0 to 2 empty,
// lines 3 to 6 from CPU_PC, then both boxes set.
void Debug_RunFormRefresh(DebugState& state);
// kDebugClose before an instruction: DebugOn = False and the window hidden.
void Debug_SwitchOff();
