// The ROM browser on Qt. Layout in pixels of the inner area, as designed,
// plus one row at the bottom for the header-flag boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include "frontend/openrom.h"
#include "qt/bindings.h"
#include "qt/dialog_views.h"
#include "qt/icons.h"
#include "qt/qt_backend.h"

namespace {

// Paths and names are the file system's bytes; shown as the desktop decodes them.
QString FromFs(const std::string& s) {
    return QFile::decodeName(QByteArray::fromStdString(s));
}

constexpr int kPathRole = Qt::UserRole;

template <class W, class M, class F> void Mirror(W* widget, M& model, F apply) {
    QPointer<W> guard(widget);
    apply(widget, model);
    model.OnChange = [guard, apply](Control& c) {
        if (guard) apply(guard.data(), static_cast<M&>(c));
    };
}

QLabel* CaptionLabel(QWidget* parent, Label& model, const QRect& place, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    BindLabel(label, model);
    return label;
}

// The folder list as a tree of the current drive: the folders from the
// drive's root down to the current one, and the current one's sub-folders.
void ShowFolders(QTreeWidget* tree, const OpenROMWindow& m) {
    const QSignalBlocker block(tree);
    tree->clear();
    const std::string& path = m.Directorios.Path();
    if (path.empty()) return;
    const std::string& drive = m.Unidades.Drive();
    const std::string base = PathIsWithin(path, drive) ? drive : std::string(1, '/');

    const QIcon open = tree->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = tree->style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto* item = new QTreeWidgetItem(tree, QStringList(FromFs(base)));
    item->setData(0, kPathRole, QByteArray::fromStdString(base));
    item->setIcon(0, open);
    item->setExpanded(true);

    std::string walked = base;
    size_t pos = base.size();
    while (pos < path.size()) {
        if (path[pos] == '/') {
            ++pos;
            continue;
        }
        const size_t end = std::min(path.find('/', pos), path.size());
        const std::string part = path.substr(pos, end - pos);
        walked = JoinPath(walked, part);
        item = new QTreeWidgetItem(item, QStringList(FromFs(part)));
        item->setData(0, kPathRole, QByteArray::fromStdString(walked));
        item->setIcon(0, open);
        item->setExpanded(true);
        pos = end;
    }
    for (const std::string& sub : m.Directorios.SubFolders()) {
        auto* child = new QTreeWidgetItem(item, QStringList(FromFs(sub)));
        child->setData(0, kPathRole, QByteArray::fromStdString(JoinPath(path, sub)));
        child->setIcon(0, closed);
    }
    item->setExpanded(true);
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
}

void ShowFiles(QListWidget* list, const FileList& m) {
    const QSignalBlocker block(list);
    bool same = list->count() == static_cast<int>(m.Names().size());
    for (int i = 0; same && i < list->count(); ++i)
        same = list->item(i)->text() == FromFs(m.Names()[static_cast<size_t>(i)]);
    if (!same) {
        list->clear();
        for (const std::string& name : m.Names())
            list->addItem(FromFs(name));
    }
    list->setCurrentRow(m.ListIndex());
    if (m.ListIndex() < 0) list->clearSelection();
}

void ShowDrives(QComboBox* box, const DriveList& m) {
    const QSignalBlocker block(box);
    bool same = box->count() == static_cast<int>(m.Drives().size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == FromFs(m.Drives()[static_cast<size_t>(i)]);
    if (!same) {
        box->clear();
        for (const std::string& d : m.Drives())
            box->addItem(FromFs(d));
    }
    box->setCurrentIndex(m.ListIndex());
}

// Taking the focus makes a list's first entry current; that is no click, so
// the list goes back to the entry the model has selected, if any.
class FileListWidget : public QListWidget {
  public:
    FileListWidget(QWidget* parent, const FileList& model) : QListWidget(parent), model_(model) {}

  protected:
    void focusInEvent(QFocusEvent* event) override {
        {
            const QSignalBlocker block(this);
            QListWidget::focusInEvent(event);
        }
        ShowFiles(this, model_);
    }

  private:
    const FileList& model_;
};

// Return in the folder list opens the folder it is on, as it always has;
// it goes no further, to the window's load.
class FolderTreeWidget : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        QTreeWidget::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
    }
};

// A read-only check box: it shows a header flag; the user cannot set it. Its
// caption is white on the window's black, as the labels are.
QCheckBox* InfoBox(QWidget* parent, CheckBox& model, int x, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setGeometry(x, kOpenROMInfoTop, 77, 17);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Should a click reach it all the same, the box goes back to the model's value.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [box, &model] { box->setChecked(model.Value()); });
    QFont font = box->font();
    font.setPointSizeF(7.5);
    box->setFont(font);
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(pal);
    Mirror(box, model, [](QCheckBox* w, CheckBox& m) {
        w->setText(ToQt(m.Caption()));
        w->setChecked(m.Value());
        w->setVisible(m.Visible());
    });
    return box;
}

class OpenROMView : public FixedDialog {
  public:
    explicit OpenROMView(OpenROMWindow& m) : FixedDialog(m, kOpenROMWidth, kOpenROMHeight, Qt::black) {
        setWindowIcon(AppIcon());

        CaptionLabel(this, m.Label1, {8, 8, 161, 17}, "Label1");
        CaptionLabel(this, m.Label2, {232, 8, 169, 17}, "Label2");
        CaptionLabel(this, m.Label3, {8, 168, 209, 17}, "Label3");
        CaptionLabel(this, m.Label4, {232, 168, 209, 17}, "Label4");

        auto* folders = new FolderTreeWidget(this);
        folders->setObjectName("Directorios");
        folders->setGeometry(8, 28, 217, 111);
        folders->setHeaderHidden(true);
        folders->setIndentation(10);
        folders->setRootIsDecorated(false);
        Mirror(folders, m.Directorios, [&m](QTreeWidget* w, FolderList&) { ShowFolders(w, m); });
        // The tree is rebuilt when the folder changes, so the move waits
        // until the click that asked for it is over.
        auto go = [folders, &m](QTreeWidgetItem* item) {
            const std::string path = item->data(0, kPathRole).toByteArray().toStdString();
            QTimer::singleShot(0, folders, [path, &m] { m.Directorios.SetPath(path); });
        };
        connect(folders, &QTreeWidget::itemClicked, folders, go);
        connect(folders, &QTreeWidget::itemActivated, folders, go);

        auto* files = new FileListWidget(this, m.Archivos);
        files->setObjectName("Archivos");
        files->setGeometry(228, 28, 217, 110);
        Mirror(files, m.Archivos, [](QListWidget* w, FileList& f) { ShowFiles(w, f); });
        connect(files, &QListWidget::itemClicked, files,
                [files, &m](QListWidgetItem* item) { m.Archivos.ClickItem(files->row(item)); });
        connect(files, &QListWidget::itemDoubleClicked, files,
                [files, &m](QListWidgetItem* item) { m.Archivos.DblClickItem(files->row(item)); });
        // Moving through the list with the keys clicks each entry reached;
        // a mouse press moves the current entry too, and its click follows.
        connect(files, &QListWidget::currentRowChanged, files, [&m](int row) {
            if (QGuiApplication::mouseButtons() == Qt::NoButton && row >= 0)
                m.Archivos.ClickItem(row);
        });

        auto* drives = new QComboBox(this);
        drives->setObjectName("Unidades");
        drives->setGeometry(8, 192, 217, 21);
        Mirror(drives, m.Unidades, [](QComboBox* w, DriveList& d) { ShowDrives(w, d); });
        connect(drives, &QComboBox::activated, drives, [&m](int index) {
            if (index >= 0 && index < static_cast<int>(m.Unidades.Drives().size()))
                m.Unidades.SetDrive(m.Unidades.Drives()[static_cast<size_t>(index)]);
        });

        auto* type = new QComboBox(this);
        type->setObjectName("Combo1");
        type->setGeometry(228, 192, 213, 21);
        Mirror(type, m.Combo1, [](QComboBox* w, ComboBox& c) {
            w->clear();
            w->addItem(ToQt(c.Text()));
            w->setEnabled(c.Enabled());
        });

        auto* open = new WrapButton(this);
        open->setObjectName("Boton_Abrir");
        open->setGeometry(16, 232, 133, 29);
        BindButton(open, m.Boton_Abrir);
        auto* cancel = new WrapButton(this);
        cancel->setObjectName("Boton_Cancel");
        cancel->setGeometry(304, 232, 133, 29);
        BindButton(cancel, m.Boton_Cancel);

        InfoBox(this, m.Info_Valido, 16, "Info_Valido");
        InfoBox(this, m.Info_MirrorV, 104, "Info_MirrorV");
        InfoBox(this, m.Info_Batt, 192, "Info_Batt");
        InfoBox(this, m.Info_Trainer, 280, "Info_Trainer");
        InfoBox(this, m.Info_FourScr, 364, "Info_FourScr");
    }
};

} // namespace

void RegisterOpenROMView(QtBackend& backend) {
    OpenROM.Load = [] {
        OpenROM_Load();
        CentreOnMainWindow(OpenROM);
    };
    backend.RegisterWindowView(
        OpenROM, [](Window&) -> QWidget* { return new OpenROMView(OpenROM); }, OpenROM_Unload);
}
