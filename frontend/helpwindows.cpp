/*
 * Runs two dialogs, one listing the keys bound to the pad and one with fixed credits. The button's
 * click and a key press end in the same handler, which hides the window; both windows are globals,
 * so their captions outlast the hiding. Teclas_ShowKeys copies the names from KeyMap into the
 * captions, so it has to run again after a key changes.
 */
#include "frontend/helpwindows.h"

#include <string>

#include "frontend/input/keymap.h"
#include "platform/system.h"

TeclasWindow Teclas;
AcercaDeWindow AcercaDe;

TeclasWindow::TeclasWindow() : Window("Help on Keys...") {
    Boton_Aceptar.Click = Teclas_Boton_Aceptar_Click;
    DialogKeyDown = Teclas_DialogKeyDown;
}

AcercaDeWindow::AcercaDeWindow()
    : Window("About Quillaro."), Label1("Quillaro, an NES emulator for the desktop.\n"
                                        "Its 6502 core is Quillaro's own, table-driven."),
      Label3("Work on Quillaro began one long winter, and many helped:\n"
             "thanks to the processor team for the 6502 core,\n"
             "to the release crew for source releases and palette help,\n"
             "to the palette makers for the palettes,\n"
             "to the news and support sites for spreading the word,\n"
             "and to our friends for their friendship. Thank you all!"),
      Label2("E-mail: see the project page\n"
             "IM number: \n"
             "Chat channel: #quillaro (see the project page)"),
      Label4("No home page yet: see readme.txt") {
    // The handlers hide the global AcercaDe, not the object they are set on, so the class suits a
    // single instance.
    Boton_Cerrar.Click = AcercaDe_Boton_Cerrar_Click;
    DialogKeyDown = AcercaDe_DialogKeyDown;
}

namespace {

// A key's name in a caption, where "&&" stands for one ampersand.
std::string KeyCaption(int bit) {
    std::string caption;
    for (char c : KeyName(KeyMap[bit])) {
        if (c == '&') caption += '&';
        caption += c;
    }
    return caption;
}

} // namespace

void Teclas_ShowKeys() {
    // Label1(i) by the design's index: Select, Start, A, B, then the D-pad.
    const int bits[4] = {2, 3, 0, 1};
    const char* words[4] = {" = Select", " = Start", " = Button A", " = Button B"};
    // bits turns a label's index into a KeyMap index: label 2 takes bits[2] = 0, so KeyMap[0] is
    // shown as Button A.
    for (int i = 0; i < 4; ++i)
        Teclas.Label1[i].SetCaption(KeyCaption(bits[i]) + words[i]);
    // Up, Down, Left, Right: the arrows as designed (key codes 38, 40, 37, 39).
    if (KeyMap[4] == 38 && KeyMap[5] == 40 && KeyMap[6] == 37 && KeyMap[7] == 39) {
        Teclas.Label1[4].SetCaption("Arrows = D-Pad");
        // Taken only when all four keys match; one changed direction gives the long form below.
        return;
    }
    // ↑ ↓ ← → in UTF-8.
    const char* arrows[4] = {"\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x90", "\xE2\x86\x92"};
    std::string pad;
    // Keys W, S, A and D give "↑W ↓S ←A →D", with ordinary spaces where the line may wrap. The
    // literal below is split before D-Pad because the D would otherwise be read as another digit
    // of the hex escape.
    for (int i = 0; i < 4; ++i)
        pad += std::string(i ? " " : "") + arrows[i] + KeyCaption(4 + i);
    // No-break spaces keep the last key with "= D-Pad" when the line wraps.
    Teclas.Label1[4].SetCaption(pad + "\xC2\xA0=\xC2\xA0" "D-Pad");
}

void Teclas_Boton_Aceptar_Click() {
    CurrentBackend().Hide(Teclas);
}

void AcercaDe_Boton_Cerrar_Click() {
    CurrentBackend().Hide(AcercaDe);
}

// Which key was pressed makes no difference, so the parameter has no name.
void Teclas_DialogKeyDown(DialogKey) {
    Teclas_Boton_Aceptar_Click();
}

void AcercaDe_DialogKeyDown(DialogKey) {
    AcercaDe_Boton_Cerrar_Click();
}
