#include <cstdio>
#include <string>

#include "cpu/internal.h"
#include "platform/system.h"

// The source is UTF-8 and so is the text the message box shows ("não").

namespace cpu {

void StopUnlisted(int opcode) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(opcode & 0xFF));
    MsgBox(std::string("Oh my god ! O opcode: ") + hex +
               " tipo, ainda não foi reconhecido/emulado, e não funciona ...",
           kAppTitle, MsgIcon::None);
    EndProgram(kExitOnMessage);
}

void StopDecimal(const char* text) {
    MsgBox(text, kAppTitle, MsgIcon::None);
    EndProgram(kExitOnMessage);
}

} // namespace cpu
