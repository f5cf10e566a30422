// The Qt views of the ROM browser OpenROM and of the two help windows,
// Teclas and AcercaDe. Each is a fixed-size dialog that mirrors its model
// and hands the user's clicks to the model's handlers.
//
// RegisterAllWindowViews (views.cpp) calls the two Register functions.
#pragma once

#include <QPushButton>
#include <QWidget>

class QtBackend;
class Window;

// Inner sizes. The browser's is taller than its design (448 x 268) by one
// row, where the five header-flag boxes are brought into view.
inline constexpr int kOpenROMWidth = 448;
inline constexpr int kOpenROMHeight = 294;
inline constexpr int kOpenROMInfoTop = 270;
inline constexpr int kTeclasWidth = 443;
inline constexpr int kTeclasHeight = 290;
inline constexpr int kAcercaDeWidth = 435;
inline constexpr int kAcercaDeHeight = 490;

// A dialog with a fixed frame and no minimise or maximise buttons, owned by
// the main window, so that it has no task-bar entry of its own. Escape and
// Return that its controls leave unused go to the model's DialogKeyDown;
// Return on a focused button presses that button, as in every dialog.
class FixedDialog : public QWidget {
  public:
    FixedDialog(Window& model, int width, int height, const QColor& background);

  protected:
    void keyPressEvent(QKeyEvent* ev) override;

  private:
    Window& model_;
};

// Places a window's model centred on the main window (kept on the screen).
// Run from the window's Load, where the backend takes a position set by
// Load instead of centring the window on the screen.
void CentreOnMainWindow(Window& model);

// A push button whose caption wraps onto several lines, as the design's
// buttons with long captions need; the access letter still works.
class WrapButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent* ev) override;
};

void RegisterOpenROMView(QtBackend& backend);
void RegisterHelpWindowViews(QtBackend& backend);
