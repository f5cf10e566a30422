// The debugger window on Qt: the register and disassembly boxes, the two
// red marks framing line 3 of the disassembly, and the four step buttons.
#pragma once

#include <QWidget>

#include "frontend/debugger.h"

class QtBackend;

class DebuggerView : public QWidget {
  public:
    explicit DebuggerView(DebuggerWindow& model);
};

// The y of the two marks in the window: the pixel row just above line 3 of
// Disa and the one just below it, for the font and frame Disa has.
struct MarkRows {
    int top;
    int bottom;
};
MarkRows DisaMarkRows(const QWidget& disa);

void RegisterDebuggerView(QtBackend& backend);
