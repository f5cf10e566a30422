// The main window Emu on Qt: menus, the screen and the status bar, all
// mirrors of the EmuWindow model. The window takes every key event before
// its controls and hands it to the model's key handlers.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QRect>

#include "frontend/mainwindow.h"

#include <string>
#include <vector>

class QLabel;
class QMimeData;
class QTimer;
class QtBackend;
class ScreenView;

// The client area below the menu bar, where the design places every control.
inline constexpr int kEmuClientWidth = kDesignedClientWidth;
inline constexpr int kEmuClientHeight = 312;

// The note over the picture ("State 3 saved", "Saved NAME.png"): green text
// on black, as the status bar shows its texts. It mirrors Emu.lblnote, whose
// own timer hides it.
class NoteView : public QWidget {
  public:
    // The designed note's size; a longer text makes it wider.
    static constexpr int kWidth = 104;
    static constexpr int kHeight = 16;

    explicit NoteView(QWidget* parent);
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    // The picture it lies over, in its parent's coordinates: the note sits
    // 2 pixels in from the top-left corner and never reaches past the
    // picture's right edge.
    void SetPicture(const QRect& picture);

  protected:
    void paintEvent(QPaintEvent* ev) override;

  private:
    void Fit();
    QRect TextRect() const { return rect().adjusted(4, 0, -2, 0); }

    QString text_;
    QRect picture_;
};

class MainWindowView : public QMainWindow {
  public:
    explicit MainWindowView(EmuWindow& model);

    // The size shown now: kOriginalWindow, or the picture's whole scale in
    // an enlarged window (below the size chosen when that one does not fit
    // the screen, above it in a window dragged larger); 0 in full screen.
    int ShownSize() const { return shownSize_; }
    // In full screen the mouse pointer hides after this long without
    // moving over the window.
    static constexpr int kPointerHideMs = 2000;
    void SetPointerHideDelay(int ms) { pointerHideMs_ = ms; }

  protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;
    // One .nes file dropped on the window is loaded and started as the Load
    // ROM command would; anything else, or anything while a modal window is
    // open, is refused.
    void dragEnterEvent(QDragEnterEvent* ev) override;
    void dragMoveEvent(QDragMoveEvent* ev) override;
    void dropEvent(QDropEvent* ev) override;
    void moveEvent(QMoveEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void changeEvent(QEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

  private:
    void BuildMenus();
    void BuildClientArea();
    QAction* AddEntry(QMenu* menu, MenuEntry& entry);

    // Lays the window out from model_.ScreenMode: the designed window, an
    // enlarged picture, or full screen.
    void LayOut();
    void LayOutWindow();
    void LayOutFullScreen();
    void LeaveFullScreen();
    // The status line's widgets with their designed places moved to `top`;
    // the black strip at its right end reaches `width`.
    void PlaceStatusLine(int top, int width);
    // The largest size up to the chosen one that fits the screen.
    int FittedSize() const;
    // An enlarged window's picture, status line and note for its client
    // area as it is now.
    void PlaceEnlarged();
    // The client area has a new size: the user's, when it is an enlarged
    // window's, is told to the model.
    void ClientResized();
    // A maximise button for a window that may change size.
    void SetResizable(bool on);
    // A window grown past the screen's edge comes back inside it.
    void KeepOnScreen();
    // The note near the top-left of the picture, which is at `picture` in
    // the client area.
    void PlaceNote(const QRect& picture);
    void ShowPointerAWhile();

    EmuWindow& model_;
    QWidget* client_ = nullptr;
    QLabel* background_ = nullptr;
    ScreenView* screen_ = nullptr;
    struct Placed {
        QWidget* widget;
        QRect designed;
    };
    std::vector<Placed> statusLine_;
    QLabel* strip_ = nullptr; // Label5, the black strip at the line's right end
    NoteView* note_ = nullptr;
    int shownSize_ = kOriginalWindow;
    int fitted_ = kOriginalWindow; // FittedSize() when last laid out
    bool full_ = false;
    bool shown_ = false;  // since the window first came up
    bool laying_ = false; // within LayOut()
    QPoint normalPlace_; // the client area's top-left before full screen
    QTimer* hidePointer_ = nullptr;
    int pointerHideMs_ = kPointerHideMs;
};

// The file a drop carries when it is one cartridge image (a local file
// whose name ends in .nes in any letter case), else the empty text.
std::string DroppedCartridge(const QMimeData* data);

// Registers the view of Emu with the backend and makes Emu its main window.
void RegisterMainWindowView(QtBackend& backend);
