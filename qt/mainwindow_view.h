// The main window Emu on Qt: menus, the screen and the status bar, all
// mirrors of the EmuWindow model. The window takes every key event before
// its controls and hands it to the model's key handlers.
#pragma once

#include <QMainWindow>

#include "frontend/mainwindow.h"

#include <string>

class QMimeData;
class QtBackend;

// The client area below the menu bar, where the design places every control.
inline constexpr int kEmuClientWidth = 385;
inline constexpr int kEmuClientHeight = 312;

// The save-state note ("State 3 saved") over the picture: green text on
// black, as the status bar shows its texts.
class NoteView : public QWidget {
  public:
    explicit NoteView(QWidget* parent);
    void SetText(const QString& text);
    const QString& Text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* ev) override;

  private:
    QString text_;
};

class MainWindowView : public QMainWindow {
  public:
    explicit MainWindowView(EmuWindow& model);

  protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;
    // One .nes file dropped on the window is loaded and started as the Load
    // ROM command would; anything else, or anything while a modal window is
    // open, is refused.
    void dragEnterEvent(QDragEnterEvent* ev) override;
    void dragMoveEvent(QDragMoveEvent* ev) override;
    void dropEvent(QDropEvent* ev) override;

  private:
    void BuildMenus();
    void BuildClientArea();
    EmuWindow& model_;
};

// The file a drop carries when it is one cartridge image (a local file
// whose name ends in .nes in any letter case), else the empty text.
std::string DroppedCartridge(const QMimeData* data);

// Registers the view of Emu with the backend and makes Emu its main window.
void RegisterMainWindowView(QtBackend& backend);
