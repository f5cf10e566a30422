// The key-help window Teclas and the About window AcercaDe. Both are shown
// modally from the Help menu and hold no state; their one button hides them.
#pragma once

#include "platform/controls.h"

struct TeclasWindow : Window {
    TeclasWindow();

    Label Label5{"Joystick"};
    Label Label6{"Emulator"};
    // One indexed group; the index order is the design's, not the screen's.
    Label Label1[5] = {Label{"A = Select"}, Label{"S = Start"}, Label{"Z = Button A"},
                       Label{"X = Button B"}, Label{"Arrows = D-Pad"}};
    Label Label2{"+ = Increases FrameSkip"};
    Label Label3{"- = Decreases FrameSkip"};
    Label Label4{"ALT + F4 = Quit Quillaro"};
    Button Boton_Aceptar{"Do you think, i'm a stupid person, i got it, and now, i wanna see these "
                         "keys in action baby! What do i have to do to close this sh*t ? C'mon "
                         "Let's Play!!"};
};

struct AcercaDeWindow : Window {
    AcercaDeWindow();

    Picture Image1{true}; // the banner
    Label Label1;         // what the program is
    Label Label3;         // credits
    Label Label2;         // contact
    Label Label4;         // home page
    Button Boton_Cerrar{"&OK Got it. "};
};

extern TeclasWindow Teclas;
extern AcercaDeWindow AcercaDe;

// The joypad lines as the keys are now: the designed text while a line's
// keys are the designed ones ("Z = Button A", "Arrows = D-Pad"), else the
// keys that really play ("Q = Button A", "↑W ↓S ←A →D = D-Pad"). The
// Help -> Keys command runs it before it shows the window.
void Teclas_ShowKeys();
void Teclas_Boton_Aceptar_Click();
void AcercaDe_Boton_Cerrar_Click();
// Escape and Return both press the window's one button.
void Teclas_DialogKeyDown(DialogKey key);
void AcercaDe_DialogKeyDown(DialogKey key);
