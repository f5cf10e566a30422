// The main window Emu on Qt: menus, the screen and the status bar, all
// mirrors of the EmuWindow model. The window takes every key event before
// its controls and hands it to the model's key handlers.
#pragma once

#include <QMainWindow>

#include "frontend/mainwindow.h"

class QtBackend;

// The client area below the menu bar, where the design places every control.
inline constexpr int kEmuClientWidth = 385;
inline constexpr int kEmuClientHeight = 312;

class MainWindowView : public QMainWindow {
  public:
    explicit MainWindowView(EmuWindow& model);

  protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;

  private:
    void BuildMenus();
    void BuildClientArea();
    EmuWindow& model_;
};

// Registers the view of Emu with the backend and makes Emu its main window.
void RegisterMainWindowView(QtBackend& backend);
