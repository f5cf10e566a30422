#include "frontend/openrom.h"

#include <algorithm>
#include <filesystem>

#include "cartridge/ines.h"
#include "platform/file.h"
#include "platform/system.h"
#include "settings/ini.h"

OpenROMWindow OpenROM;

OpenROMWindow::OpenROMWindow() : Window("Load ROM...") {
    Load = OpenROM_Load;
    Activate = OpenROM_Activate;
    Unidades.Change = OpenROM_Unidades_Change;
    Directorios.Change = OpenROM_Directorios_Change;
    Archivos.Click = OpenROM_Archivos_Click;
    Archivos.DblClick = OpenROM_Archivos_DblClick;
    Boton_Abrir.Click = OpenROM_Boton_Abrir_Click;
    Boton_Cancel.Click = OpenROM_Boton_Cancel_Click;
    DialogKeyDown = OpenROM_DialogKeyDown;
}

namespace {

void ShowFlags(bool valid) {
    // A file that could not be read or failed the signature check leaves the
    // flag fields of the previous valid file in place, so they say nothing
    // about this one.
    OpenROM.Info_Valido.SetValue(valid);
    OpenROM.Info_MirrorV.SetValue(valid && ROM_MirrorV != 0);
    OpenROM.Info_Batt.SetValue(valid && ROM_Battery != 0);
    OpenROM.Info_Trainer.SetValue(valid && ROM_Trainer != 0);
    OpenROM.Info_FourScr.SetValue(valid && ROM_FourScreen != 0);
}

} // namespace

void OpenROM_Load() {
    // A freshly created window: nothing listed, nothing chosen.
    OpenROM.Tag.clear();
    OpenROM.Unidades.Reset();
    OpenROM.Directorios.Reset();
    OpenROM.Archivos.Reset();
    ShowFlags(false);

    OpenROM.LastFolder = Ini_Read("General", "Lastdir");
    OpenROM.Unidades.Refresh(OpenROM.MountsTable);
    // Fires Change, which puts the folder list at that drive's root.
    OpenROM.Unidades.SetDrive(ProgramFolder());
    // A remembered folder that is gone, or none at all, leaves the folder list
    // at that root. One on another file system selects that drive first, so
    // that the drive list names the file system the folder lies on.
    std::string last = NormalFolderPath(OpenROM.LastFolder);
    // Nothing remembered yet (a first start): open where the shipped demo
    // cartridge lies, so a new user has something to load at once.
    if (OpenROM.LastFolder.empty()) last = NormalFolderPath(ProgramFile("roms"));
    if (!last.empty() && File_Kind(last) == FileKind::Folder) {
        OpenROM.Unidades.SetDrive(last);
        OpenROM.Directorios.SetPath(last);
    }
}

void OpenROM_Activate() {
    // Files and folders added or removed since the last showing are listed;
    // the drive, the folder and the file selected stay.
    const std::string selected = OpenROM.Archivos.FileName();
    OpenROM.Directorios.Refresh();
    OpenROM.Archivos.Refresh();
    if (selected.empty()) return;
    const std::vector<std::string>& names = OpenROM.Archivos.Names();
    const auto it = std::find(names.begin(), names.end(), selected);
    if (it != names.end()) OpenROM.Archivos.SetListIndex(static_cast<int>(it - names.begin()));
}

void OpenROM_Unload() {
    OpenROM.Tag.clear();
}

void OpenROM_Unidades_Change() {
    OpenROM.Directorios.SetPath(OpenROM.Unidades.Drive());
}

void OpenROM_Directorios_Change() {
    OpenROM.Archivos.SetPath(OpenROM.Directorios.Path());
}

void OpenROM_Archivos_Click() {
    const std::string name = OpenROM.Archivos.FileName();
    if (name.empty()) return;
    const std::string& folder = OpenROM.Directorios.Path();
    ROM_FileName = UpperCase(name);
    ROM_Folder = UpperCase(JoinPath(folder, ""));
    // On a case-sensitive file system the upper-case names may name another
    // file or none; the file opened is the one the user clicked.
    ROM_OpenPath = JoinPath(OpenROM.Archivos.Path(), name);
    OpenROM_ShowInfo();
}

void OpenROM_Archivos_DblClick() {
    OpenROM_Boton_Abrir_Click();
}

void OpenROM_Boton_Abrir_Click() {
    const std::string& folder = OpenROM.Directorios.Path();
    // One line per entry in the settings file: a folder name holding a line
    // break cannot be stored there without spilling into other entries.
    if (folder.find_first_of("\r\n") == std::string::npos) Ini_Write("General", "lastdir", folder);
    OpenROM.Tag = "SI";
    CurrentBackend().Hide(OpenROM);
}

void OpenROM_ChooseFile(const std::string& path) {
    const std::filesystem::path full(NormalFolderPath(path));
    const std::string folder = full.parent_path().string();
    const std::string name = full.filename().string();
    ROM_FileName = UpperCase(name);
    ROM_Folder = UpperCase(JoinPath(folder, ""));
    ROM_OpenPath = JoinPath(folder, name);
    OpenROM_ShowInfo();
    if (folder.find_first_of("\r\n") == std::string::npos) Ini_Write("General", "lastdir", folder);
    OpenROM.Tag = "SI";
}

void OpenROM_Boton_Cancel_Click() {
    OpenROM.Tag = "NO";
    CurrentBackend().Hide(OpenROM);
}

void OpenROM_DialogKeyDown(DialogKey key) {
    if (key == DialogKey::Escape) {
        OpenROM_Boton_Cancel_Click();
        return;
    }
    // A double click clicks first: the file loaded is the one selected, even
    // if a file chosen elsewhere (a drop) was recorded since.
    const int selected = OpenROM.Archivos.ListIndex();
    if (selected < 0 || OpenROM.Archivos.FileName().empty()) return;
    OpenROM.Archivos.ClickItem(selected);
    OpenROM.Archivos.DblClickItem(selected);
}

void OpenROM_ShowInfo() {
    ShowFlags(ROM_ReadImage(false));
}
