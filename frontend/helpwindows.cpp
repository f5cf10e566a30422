/*
 * Builds the two help windows and gives each one way to close: the button's handler hides the
 * window through the backend, and the dialog-key handler calls that same handler. The constructors
 * only set texts and handlers. Hiding leaves the global window objects in existence, so they can
 * be shown again.
 */
#include "frontend/helpwindows.h"

#include "platform/system.h"

TeclasWindow Teclas;
AcercaDeWindow AcercaDe;

TeclasWindow::TeclasWindow() : Window("Help on Keys...") {
    Boton_Aceptar.Click = Teclas_Boton_Aceptar_Click;
    DialogKeyDown = Teclas_DialogKeyDown;
}

// The initialisers follow the header's declaration order, Label1, Label3, Label2, Label4, because
// members are constructed in that order whatever is written here.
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
    Boton_Cerrar.Click = AcercaDe_Boton_Cerrar_Click;
    DialogKeyDown = AcercaDe_DialogKeyDown;
}

void Teclas_Boton_Aceptar_Click() {
    CurrentBackend().Hide(Teclas);
}

void AcercaDe_Boton_Cerrar_Click() {
    CurrentBackend().Hide(AcercaDe);
}

void Teclas_DialogKeyDown(DialogKey) {
    Teclas_Boton_Aceptar_Click();
}

void AcercaDe_DialogKeyDown(DialogKey) {
    AcercaDe_Boton_Cerrar_Click();
}
