#include "frontend/recent.h"

#include <algorithm>

#include "cartridge/ines.h"
#include "frontend/mainwindow_layout.h"
#include "platform/listcontrols.h"
#include "settings/ini.h"

namespace {

constexpr const char* kSection = "Recent ROMs";

std::string Key(int n) {
    return "file" + std::to_string(n + 1);
}

// An ampersand in a file name is shown, not taken for an access letter.
std::string MenuCaption(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string caption;
    for (char c : name) {
        caption += c;
        if (c == '&') caption += '&';
    }
    return caption;
}

void ShowList(const std::vector<std::string>& list) {
    for (int n = 0; n < kRecentROMs; ++n) {
        MenuEntry& entry = Emu.Menu_File_RecentFile[n];
        const bool used = n < static_cast<int>(list.size());
        entry.SetCaption(used ? MenuCaption(list[n]) : std::string());
        entry.SetTip(used ? list[n] : std::string());
        entry.SetVisible(used);
    }
    Emu.Menu_File_Recent.SetEnabled(!list.empty());
}

// The list into the settings, then onto the menu. The list is read again
// before every change, so another copy of the program's additions are kept.
void Store(const std::vector<std::string>& list) {
    std::vector<IniEntry> entries;
    for (int n = 0; n < kRecentROMs; ++n) {
        if (n < static_cast<int>(list.size())) {
            entries.emplace_back(Key(n), list[n]);
        } else if (!Ini_Read(kSection, Key(n)).empty()) {
            entries.emplace_back(Key(n), std::string()); // a place that has emptied
        }
    }
    Ini_WriteSection(kSection, entries);
    ShowList(list);
}

} // namespace

std::vector<std::string> RecentROMs_List() {
    std::vector<std::string> list;
    for (int n = 0; n < kRecentROMs; ++n) {
        const std::string path = Ini_Read(kSection, Key(n));
        if (path.empty() || std::find(list.begin(), list.end(), path) != list.end()) continue;
        list.push_back(path);
    }
    return list;
}

void RecentROMs_Load() {
    ShowList(RecentROMs_List());
}

void RecentROMs_Add(const std::string& path) {
    // Held as the one absolute path, so that one file is one entry. A name
    // with a line break cannot be a settings value.
    const std::string full = NormalFolderPath(path);
    if (full.empty() || full.find_first_of("\r\n") != std::string::npos) return;
    std::vector<std::string> list = RecentROMs_List();
    list.erase(std::remove(list.begin(), list.end(), full), list.end());
    list.insert(list.begin(), full);
    if (list.size() > kRecentROMs) list.resize(kRecentROMs);
    Store(list);
}

void RecentROMs_Remove(const std::string& path) {
    const std::string full = NormalFolderPath(path);
    std::vector<std::string> list = RecentROMs_List();
    const auto kept = std::remove(list.begin(), list.end(), full);
    if (kept == list.end()) return;
    list.erase(kept, list.end());
    Store(list);
}

void RecentROMs_Loaded(bool placed) {
    const std::string path = ROM_OpenPath.empty() ? ROM_Folder + ROM_FileName : ROM_OpenPath;
    if (placed) {
        RecentROMs_Add(path);
    } else {
        RecentROMs_Remove(path);
    }
}

std::string RecentROMs_File(int n) {
    if (n < 0 || n >= kRecentROMs) return {};
    // The entry as the menu shows it: the file list may have changed since
    // in the settings (another copy of the program), not what the user chose.
    return Emu.Menu_File_RecentFile[n].Tip();
}
