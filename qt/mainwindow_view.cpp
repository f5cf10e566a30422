#include "qt/mainwindow_view.h"

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "frontend/input/joypad_sources.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/display.h"
#include "frontend/video/window_size.h"
#include "qt/bindings.h"
#include "qt/icons.h"
#include "qt/keys.h"
#include "qt/qt_backend.h"
#include "qt/screen_view.h"

namespace {

// The status bar: y = 288, 25 high, green bold text on black.
constexpr int kStatusTop = 288;
constexpr int kStatusHeight = kStatusLineHeight;

QMenu* AddMenu(QMenuBar* bar, MenuEntry& entry) {
    QMenu* menu = bar->addMenu(QString());
    BindMenuEntry(menu->menuAction(), entry);
    return menu;
}

QRect ToQRect(const PictureRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

QSize ToQSize(const ClientSize& s) {
    return QSize(s.width, s.height);
}

// The client area tells the window when its size changes, whoever changed it.
class ClientArea : public QWidget {
  public:
    explicit ClientArea(QWidget* parent, std::function<void()> resized)
        : QWidget(parent), resized_(std::move(resized)) {}

  protected:
    void resizeEvent(QResizeEvent* ev) override {
        QWidget::resizeEvent(ev);
        if (resized_) resized_();
    }

  private:
    std::function<void()> resized_;
};

QLabel* StatusLabel(QWidget* parent, Label& model, int x, int width, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setGeometry(x, kStatusTop, width, kStatusHeight);
    label->setFont(font);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(0, 255, 0));
    label->setPalette(pal);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BindLabel(label, model);
    return label;
}

} // namespace

NoteView::NoteView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void NoteView::SetText(const QString& text) {
    text_ = text;
    Fit();
    update();
}

void NoteView::SetPicture(const QRect& picture) {
    picture_ = picture;
    Fit();
}

void NoteView::Fit() {
    const QPoint place = picture_.topLeft() + QPoint(2, 2);
    // Room for the text and the margins of TextRect, 2 pixels kept free
    // at the picture's right edge.
    const int wanted = std::max(kWidth, fontMetrics().horizontalAdvance(text_) + 4 + 2 + 2);
    const int room = picture_.isValid() ? picture_.width() - 4 : wanted;
    setGeometry(place.x(), place.y(), std::max(0, std::min(wanted, room)), kHeight);
}

void NoteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(0, 255, 0));
    painter.setFont(font());
    const QRect area = TextRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text_, Qt::ElideRight, area.width()));
}

MainWindowView::MainWindowView(EmuWindow& model) : model_(model) {
    // Fixed border, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(AppIcon());
    BuildMenus();
    BuildClientArea();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);

    hidePointer_ = new QTimer(this);
    hidePointer_->setSingleShot(true);
    connect(hidePointer_, &QTimer::timeout, this, [this] {
        if (full_) setCursor(Qt::BlankCursor);
    });
    QPointer<MainWindowView> guard(this);
    model_.ScreenMode.OnChange = [guard](Control&) {
        if (guard) guard->LayOut();
    };
    LayOut();

    // Key events go to the window first (see eventFilter); losing the
    // keyboard releases every joypad button, since the key-up of a key held
    // meanwhile goes to another window.
    create();
    windowHandle()->installEventFilter(this);
    // Another screen may have room for another size.
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { LayOut(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!now || now != windowHandle()) {
            JoypadSources_BeginKeyboard();
            Emu_LostFocus(); // the keyboard's buttons only: a pad's stay held
            JoypadSources_EndKeyboard();
        }
    });
}

QAction* MainWindowView::AddEntry(QMenu* menu, MenuEntry& entry) {
    QAction* action = menu->addAction(QString());
    BindMenuEntry(action, entry);
    // The window holds it too, so that its keys work while the menu bar is
    // hidden in full screen. The keys reach the model (see eventFilter);
    // only while a menu is open do Qt's shortcuts run them, and then once
    // per press as well.
    if (!entry.Shortcut().empty()) {
        action->setAutoRepeat(false);
        addAction(action);
    }
    return action;
}

void MainWindowView::BuildMenus() {
    EmuWindow& e = model_;
    QMenuBar* bar = menuBar();

    QMenu* file = AddMenu(bar, e.Menu_File);
    AddEntry(file, e.Menu_File_Open);
    AddEntry(file, e.Menu_Free);
    AddEntry(file, e.menu_traco2);
    AddEntry(file, e.menuEnviar);
    AddEntry(file, e.Menu_File_Exit);
    AddEntry(file, e.menu_recent_traco);
    QMenu* recent = file->addMenu(QString());
    BindMenuEntry(recent->menuAction(), e.Menu_File_Recent);
    recent->setToolTipsVisible(true); // each file's full path
    for (MenuEntry& entry : e.Menu_File_RecentFile)
        AddEntry(recent, entry);

    QMenu* machine = AddMenu(bar, e.Menu_Emu);
    AddEntry(machine, e.Menu_Emu_Start);
    AddEntry(machine, e.Menu_Emu_Pause);
    AddEntry(machine, e.Menu_Emu_Reset);
    AddEntry(machine, e.Menu_Emu_Debugg);
    AddEntry(machine, e.Menu_Emu_SaveState);
    AddEntry(machine, e.Menu_Emu_LoadState);
    QMenu* slotMenu = machine->addMenu(QString());
    BindMenuEntry(slotMenu->menuAction(), e.Menu_Emu_StateSlot);
    for (MenuEntry& slot : e.Menu_Emu_Slot)
        AddEntry(slotMenu, slot);
    AddEntry(machine, e.Menu_Emu_ConfigKeys);
    AddEntry(machine, e.Menu_Emu_Rewind);
    QMenu* movie = machine->addMenu(QString());
    BindMenuEntry(movie->menuAction(), e.Menu_Emu_Movie);
    AddEntry(movie, e.Menu_Emu_RecordMovie);
    AddEntry(movie, e.Menu_Emu_PlayMovie);
    AddEntry(movie, e.Menu_Emu_StopMovie);

    QMenu* video = AddMenu(bar, e.Menu_Video);
    QMenu* palettes = video->addMenu(QString());
    BindMenuEntry(palettes->menuAction(), e.menu_pal_select);
    for (int n = 1; n <= 8; ++n)
        AddEntry(palettes, *e.PaletteEntry(n));
    AddEntry(video, e.Menu_Video_DobleBuff);
    AddEntry(video, e.Menu_Video_Mask);
    AddEntry(video, e.Menu_Video_Modo2X);
    AddEntry(video, e.Menu_Video_Dirty);
    AddEntry(video, e.Menu_Video_RealSpeed);
    QMenu* sizes = video->addMenu(QString());
    BindMenuEntry(sizes->menuAction(), e.Menu_Video_Size);
    for (int n = kOriginalWindow; n <= kLargestPictureSize; ++n)
        AddEntry(sizes, *e.SizeEntry(n));
    AddEntry(video, e.Menu_Video_FullScreen);
    AddEntry(video, e.Menu_Video_FillScreen);
    AddEntry(video, e.Menu_Video_TVAspect);
    AddEntry(video, e.Menu_Video_Screenshot);

    QMenu* help = AddMenu(bar, e.menu_help);
    AddEntry(help, e.menu_help_disabled);
    AddEntry(help, e.Menu_Help_Keys);
    AddEntry(help, e.Menu_Help_About);
}

void MainWindowView::BuildClientArea() {
    EmuWindow& e = model_;
    auto* client = client_ = new ClientArea(this, [this] { ClientResized(); });
    client->setObjectName("client");
    client->setFixedSize(kEmuClientWidth, kEmuClientHeight);
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::white);
    client->setPalette(pal);
    setCentralWidget(client);

    auto* background = background_ = new QLabel(client);
    background->setObjectName("background");
    background->setGeometry(0, 0, kEmuClientWidth, kStatusTop);
    background->setPixmap(BackgroundPixmap(kEmuClientWidth, kStatusTop));

    // The screen: 272 x 232 at (56, 32) with a 2-pixel sunken border, so
    // 268 x 228 of the picture show.
    auto* screen = screen_ = new ScreenView(Pant[0], 2, client);
    screen->setObjectName("screen");
    screen->setGeometry(56, 32, 272, 232);
    if (QtBackend* backend = CurrentQtBackend()) backend->WatchSurface(Pant[0], screen);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    font.setBold(true);
    // Later labels lie over earlier ones: the two empty strips first.
    StatusLabel(client, e.Label3, 88, 121, font);
    strip_ = StatusLabel(client, e.Label5, 208, 177, font);
    strip_->setObjectName("Label5");
    StatusLabel(client, e.label1, 0, 73, font)->setObjectName("label1");
    StatusLabel(client, e.lblfrmskp, 72, 17, font)->setObjectName("lblfrmskp");
    StatusLabel(client, e.Label2, 96, 81, font);
    StatusLabel(client, e.Label4, 208, 65, font);
    StatusLabel(client, e.lblpal, 272, 113, font)->setObjectName("lblpal");
    StatusLabel(client, e.lblmovie, 280, 105, font)->setObjectName("lblmovie");

    // The note, over the top left corner of the picture.
    auto* note = new NoteView(client);
    note->setObjectName("lblnote");
    note->setFont(font);
    note->SetPicture(QRect(58, 34, 268, 228));
    auto show = [](NoteView* view, const Label& m) {
        view->SetText(QString::fromStdString(m.Caption()));
        view->setVisible(m.Visible());
    };
    show(note, e.lblnote);
    e.lblnote.OnChange = [show, view = QPointer<NoteView>(note)](Control& c) {
        if (view) show(view, static_cast<Label&>(c));
    };

    struct Icon {
        Picture& model;
        StatusIconKind kind;
        const char* name;
    };
    const Icon icons[] = {{e.imgload, StatusIconKind::Load, "imgload"},
                          {e.imgstop, StatusIconKind::Stop, "imgstop"},
                          {e.imgpause, StatusIconKind::Pause, "imgpause"},
                          {e.imgplay, StatusIconKind::Play, "imgplay"}};
    for (const Icon& icon : icons) {
        auto* picture = new QLabel(client);
        picture->setObjectName(icon.name);
        picture->setGeometry(176, kStatusTop + (kStatusHeight - 19) / 2, 19, 19);
        picture->setPixmap(StatusIconPixmap(icon.kind));
        BindPicture(picture, icon.model);
    }
    note_ = note;
    // Everything below the screen is the status line.
    for (QObject* child : client->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->geometry().top() >= kStatusTop) statusLine_.push_back({w, w->geometry()});
    }
}

// ---- Picture sizes and full screen ------------------------------------------------

void MainWindowView::LayOut() {
    if (!client_) return;
    // What the window's size does meanwhile is the program's doing.
    const bool outer = !laying_;
    laying_ = true;
    if (model_.ScreenMode.FullScreen()) {
        LayOutFullScreen();
    } else {
        if (full_) LeaveFullScreen();
        LayOutWindow();
    }
    if (outer) laying_ = false;
}

int MainWindowView::FittedSize() const {
    const int wanted = model_.ScreenMode.Size();
    if (wanted == kOriginalWindow) return kOriginalWindow;
    const QScreen* s = screen();
    if (!s) return wanted;
    // The frame is known once the window is up; before, the window system
    // has not framed it yet and the next move fits it again.
    QMargins frame;
    if (isVisible()) {
        const QRect outer = frameGeometry(), inner = geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    const QRect area = s->availableGeometry();
    const int extraHeight =
        menuBar()->sizeHint().height() + kStatusHeight + frame.top() + frame.bottom();
    return FittingSize(wanted, model_.ScreenMode.TVAspect(), area.width(), area.height(),
                       frame.left() + frame.right(), extraHeight, kEmuClientWidth);
}

void MainWindowView::PlaceStatusLine(int top, int width) {
    for (const Placed& p : statusLine_) {
        QRect r = p.designed.translated(0, top - kStatusTop);
        if (p.widget == strip_) r.setRight(width - 1);
        p.widget->setGeometry(r);
    }
}

void MainWindowView::PlaceNote(const QRect& picture) {
    if (note_) note_->SetPicture(picture);
}

void MainWindowView::LayOutWindow() {
    const int fitted = fitted_ = FittedSize();
    if (fitted == kOriginalWindow) {
        // The designed window, exactly, and fixed.
        SetResizable(false);
        if (isMaximized()) showNormal();
        if (background_->size() != QSize(kEmuClientWidth, kStatusTop)) {
            background_->setGeometry(0, 0, kEmuClientWidth, kStatusTop);
            background_->setPixmap(BackgroundPixmap(kEmuClientWidth, kStatusTop));
        }
        background_->show();
        screen_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        screen_->setLineWidth(2);
        screen_->setGeometry(56, 32, 272, 232);
        screen_->ShowPictureIn(QRect());
        PlaceStatusLine(kStatusTop, kEmuClientWidth);
        PlaceNote(QRect(58, 34, 268, 228));
        shownSize_ = kOriginalWindow;
        const QSize client(kEmuClientWidth, kEmuClientHeight);
        if (client_->size() == client && client_->minimumSize() == client &&
            client_->maximumSize() == client)
            return;
        client_->setFixedSize(client);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        layout()->activate();
        KeepOnScreen();
        return;
    }
    // An enlarged window: the chosen size's client area, or the one the user
    // dragged it to; maximised, it has the window manager's.
    screen_->setFrameStyle(QFrame::NoFrame);
    background_->show();
    SetResizable(true);
    const PictureMode& mode = model_.ScreenMode;
    if (isMaximized() && !mode.Maximised()) {
        // A size was chosen: back where the window was before it was
        // maximised, at that size.
        const QRect normal = normalGeometry();
        showNormal();
        if (normal.isValid()) setGeometry(normal);
    }
    const QSize want = ToQSize(WindowSize_Client(fitted));
    const bool resizing = !isMaximized() && client_->size() != want;
    if (resizing) {
        // Fixed for a moment, so that the layout makes the window exactly
        // as tall as the menu bar needs on top of that.
        client_->setFixedSize(want);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        layout()->activate();
    }
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    client_->setMinimumSize(ToQSize(WindowSize_LeastClient()));
    client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(0, 0); // the layout's: the least client area and the menu bar
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->invalidate(); // worked out again even when nothing else changed
    layout()->activate();
    PlaceEnlarged();
    if (resizing) KeepOnScreen();
}

void MainWindowView::PlaceEnlarged() {
    const QSize client = client_->size();
    const PictureRect r = EnlargedPicture({client.width(), client.height()},
                                          model_.ScreenMode.TVAspect());
    const QRect picture = ToQRect(r);
    const int top = client.height() - kStatusHeight;
    // Until a cartridge shows the screen, the emblem of the designed window,
    // drawn for this size.
    const QSize area(client.width(), top);
    if (background_->size() != area) {
        background_->setGeometry(QRect(QPoint(0, 0), area));
        background_->setPixmap(BackgroundPixmap(area.width(), area.height()));
    }
    screen_->setGeometry(QRect(QPoint(0, 0), area));
    screen_->ShowPictureIn(picture);
    PlaceStatusLine(top, client.width());
    PlaceNote(picture.intersected(screen_->rect()).translated(screen_->pos()));
    shownSize_ = r.height / kPictureHeight;
}

void MainWindowView::ClientResized() {
    // Only an enlarged window changes size: the designed one is fixed and
    // full screen lays itself out from the window's size.
    if (full_ || shownSize_ == kOriginalWindow || fitted_ == kOriginalWindow) return;
    // Before the window is up, only the program sizes it (the backend, to
    // the size it had when it was made): no one has dragged it.
    if (shown_ && !laying_) {
        const QSize client = client_->size();
        WindowSize_Resized({client.width(), client.height()}, isMaximized(), fitted_);
    }
    PlaceEnlarged();
}

void MainWindowView::showEvent(QShowEvent* ev) {
    QMainWindow::showEvent(ev);
    if (shown_) return;
    shown_ = true;
    // The size the settings chose, whatever the window was given meanwhile.
    if (!full_) LayOut();
}

void MainWindowView::SetResizable(bool on) {
    // The designed window offers no maximise button; an enlarged one does,
    // since it may be maximised. Told to the window as it is, without
    // hiding it as setWindowFlags would.
    const Qt::WindowFlags flags = on ? windowFlags() | Qt::WindowMaximizeButtonHint
                                     : windowFlags() & ~Qt::WindowMaximizeButtonHint;
    if (flags == windowFlags()) return;
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void MainWindowView::KeepOnScreen() {
    if (!isVisible()) return;
    // A window grown past the screen's edge comes back inside it.
    const QScreen* s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    QRect frame = frameGeometry();
    QPoint place = frame.topLeft();
    if (frame.right() > area.right()) place.setX(area.right() + 1 - frame.width());
    if (frame.bottom() > area.bottom()) place.setY(area.bottom() + 1 - frame.height());
    place.setX(std::max(place.x(), area.left()));
    place.setY(std::max(place.y(), area.top()));
    if (place != frame.topLeft()) move(place);
}

void MainWindowView::LayOutFullScreen() {
    if (!full_) {
        normalPlace_ = geometry().topLeft();
        full_ = true;
        menuBar()->hide();
        background_->hide();
        // Window managers give the full screen only to a window that may
        // change size: the fixed size is let go for as long as it lasts,
        // and the screen follows the window's size.
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        client_->setMinimumSize(0, 0);
        client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        screen_->setFrameStyle(QFrame::NoFrame);
        if (isVisible())
            showFullScreen();
        else
            setWindowState(windowState() | Qt::WindowFullScreen);
    }
    shownSize_ = 0;
    // Until the window system has made the window as large as the screen,
    // the picture fits the window as it is.
    const QSize size = this->size();
    screen_->setGeometry(0, 0, size.width(), size.height());
    screen_->ShowPictureIn(ToQRect(FullScreenPicture(size.width(), size.height(),
                                                     model_.ScreenMode.FillScreen(),
                                                     model_.ScreenMode.TVAspect())));
    // The status line goes below the bottom edge, out of sight, where the
    // bindings keep it up to date.
    PlaceStatusLine(size.height(), size.width());
    PlaceNote(screen_->PictureRect().intersected(screen_->rect()).translated(screen_->pos()));
    ShowPointerAWhile();
}

void MainWindowView::LeaveFullScreen() {
    full_ = false;
    hidePointer_->stop();
    unsetCursor();
    menuBar()->show();
    // Back as it was: maximised, or in its place at its size.
    const bool maximised = model_.ScreenMode.Maximised() && FittedSize() != kOriginalWindow;
    const Qt::WindowStates state = windowState() & ~Qt::WindowFullScreen;
    if (isVisible() && maximised)
        showMaximized();
    else if (isVisible())
        showNormal();
    else
        setWindowState(maximised ? state | Qt::WindowMaximized : state);
    LayOutWindow();
    // Placed by the client area: the frame's size is not known again until
    // the window system has framed the window anew.
    if (!maximised) setGeometry(QRect(normalPlace_, size()));
}

void MainWindowView::resizeEvent(QResizeEvent* ev) {
    QMainWindow::resizeEvent(ev);
    if (full_) LayOutFullScreen();
}

void MainWindowView::changeEvent(QEvent* ev) {
    QMainWindow::changeEvent(ev);
    // Maximised or back: the state may come after the size.
    if (ev->type() == QEvent::WindowStateChange) ClientResized();
}

void MainWindowView::ShowPointerAWhile() {
    if (!full_) return;
    if (cursor().shape() == Qt::BlankCursor) unsetCursor();
    hidePointer_->start(pointerHideMs_);
}

void MainWindowView::moveEvent(QMoveEvent* ev) {
    QMainWindow::moveEvent(ev);
    // Fitted again once the frame is known; a move alone changes nothing.
    if (!full_ && model_.ScreenMode.Size() != kOriginalWindow && FittedSize() != fitted_)
        LayOut();
}

namespace {
// The main window's keys; there is one main window.
KeyRepeats keyRepeats;
} // namespace

bool MainWindowView::eventFilter(QObject* obj, QEvent* ev) {
    // Every key event reaches this window's QWindow before any of its
    // widgets, exactly once.
    const QEvent::Type type = ev->type();
    if (obj != windowHandle()) return false;
    if (type == QEvent::MouseMove) {
        ShowPointerAWhile();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(ev);
    const int16_t code = KeyCodeOf(key->key(), key->modifiers());
    const int16_t shift = ShiftStateOf(key->modifiers());
    // The menus' keys are the model's (Emu_CommandKey), which runs each once
    // per press: claimed here, Qt's shortcuts leave them alone and the press
    // comes below as a key event of its own. Alt+letter still opens a menu.
    if (type == QEvent::ShortcutOverride) {
        if (!Emu_IsCommandKey(code, shift)) return false;
        ev->accept();
        return true;
    }
    const bool repeated =
        keyRepeats.Repeated(type, key->key(), key->isAutoRepeat(), key->timestamp());
    // Escape leaves full screen, and goes no further when it does.
    if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && WindowSize_Escape())
        return true;
    // Run outside the keyboard's share of the joypad below: a command may
    // run the machine for as long as it plays.
    if (type == QEvent::KeyPress && Emu_CommandKey(code, shift, repeated)) return true;
    // The key handlers see the keyboard's bits only, so that a button also
    // held on a gamepad stays held.
    JoypadSources_BeginKeyboard();
    if (type == QEvent::KeyPress) {
        if (code != 0) Emu_KeyDown(code, shift);
        for (QChar ch : key->text()) {
            if (ch.unicode() > 0 && ch.unicode() < 256)
                Emu_KeyPress(static_cast<int16_t>(ch.unicode()));
        }
    } else if (code != 0 && !key->isAutoRepeat()) {
        // An auto-repeated release is followed at once by a press: the key
        // is still held.
        Emu_KeyUp(code, shift);
    }
    JoypadSources_EndKeyboard();
    return false;
}

void MainWindowView::closeEvent(QCloseEvent* ev) {
    ev->ignore();
    Emu_QueryUnload();
}

std::string DroppedCartridge(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls[0].isLocalFile()) return {};
    const QString path = urls[0].toLocalFile();
    if (!path.endsWith(QLatin1String(".nes"), Qt::CaseInsensitive)) return {};
    return path.toStdString();
}

namespace {
bool Droppable(const QMimeData* data) {
    return !QApplication::activeModalWidget() && !DroppedCartridge(data).empty();
}
} // namespace

void MainWindowView::dragEnterEvent(QDragEnterEvent* ev) {
    if (Droppable(ev->mimeData()))
        ev->acceptProposedAction();
    else
        ev->ignore();
}

void MainWindowView::dragMoveEvent(QDragMoveEvent* ev) {
    if (Droppable(ev->mimeData()))
        ev->acceptProposedAction();
    else
        ev->ignore();
}

void MainWindowView::dropEvent(QDropEvent* ev) {
    if (!Droppable(ev->mimeData())) {
        ev->ignore();
        return;
    }
    ev->acceptProposedAction();
    // Run from the event loop once the drop is over, as a menu command runs:
    // the run it starts lasts until the machine stops.
    QTimer::singleShot(0, this, [file = DroppedCartridge(ev->mimeData())] { Emu_OpenFile(file); });
}

void RegisterMainWindowView(QtBackend& backend) {
    backend.RegisterWindowView(Emu, [](Window&) -> QWidget* { return new MainWindowView(Emu); });
    backend.SetMainWindow(Emu);
}
