// The cartridges opened last: "&Main" -> "Recent ROMs", most recent first,
// each entry showing the file's name with its full path as the tip. Kept in
// the settings file's section "Recent ROMs", keys "file1" (the most recent)
// to "file8"; every change is one write of the whole section.
#pragma once

#include <string>
#include <vector>

inline constexpr int kRecentROMs = 8;

// The list as the settings file holds it: empty values and repeats skipped.
std::vector<std::string> RecentROMs_List();
// Start-up: the menu from the settings file.
void RecentROMs_Load();
// A cartridge was placed: its file goes to the top of the list.
void RecentROMs_Add(const std::string& path);
// A file failed to load (gone, unreadable, no image the program runs): it
// leaves the list.
void RecentROMs_Remove(const std::string& path);
// After the Load ROM command's load (not the runner's): the file it chose
// (ROM_OpenPath, else ROM_Folder and ROM_FileName) added when its cartridge
// was placed, removed when not.
void RecentROMs_Loaded(bool placed);
// The file of entry n (0 the most recent) as the menu shows it, "" for none.
// The main window's click on the entry opens it as the command line does.
std::string RecentROMs_File(int n);
