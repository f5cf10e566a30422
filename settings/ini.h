// The settings file "quillaro.ini": sections and keys matched without regard
// to case, values returned exactly (the text format: settings/ini_text.h).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kIniFileName = "quillaro.ini";

// Where writes go: beside the program when its folder is writable (a build
// tree, a portable copy). An installed program (ProgramInstalled) keeps them
// in the user's own $XDG_CONFIG_HOME/quillaro/quillaro.ini
// (~/.config/quillaro/ by default), and so does a program whose folder is not
// writable, where options would be lost without a word; the first write
// creates the folder. While that file does not
// exist, reads take the one beside the program, and the first write starts
// from it.
std::string Ini_Path();
// The stored value, or "" when the file, section or key is missing. A file
// that exists but cannot be read (or is over 16 MiB) shows "Errr in INI File"
// and ends the program. A user's settings folder that cannot be entered reads
// as no file, with one line on standard error.
std::string Ini_Read(const std::string& section, const std::string& key);
// Stores the value, creating what is missing. The file is replaced
// atomically; a failed write leaves the old file as it was, and so does a
// write whose result would be larger than a read accepts.
void Ini_Write(const std::string& section, const std::string& key, const std::string& value);
// Several keys of one section stored by one write: the file holds either all
// of the new values or none of them. Nothing is stored when any name or value
// could not be.
using IniEntry = std::pair<std::string, std::string>;
void Ini_WriteSection(const std::string& section, const std::vector<IniEntry>& entries);

// Removes the temporary files that copies killed in the middle of a write
// left beside the settings file; those of a copy writing just now stay.
// Called at start-up.
void Ini_RemoveLeftovers();

// Writes the whole new text into the open temporary file and syncs it; false
// on any failure. Replaceable so that tests can make a write fail part-way.
using IniFileWriter = bool (*)(int fd, const char* data, size_t size);
extern IniFileWriter Ini_FileWriter;

// Whether the program's folder can take the settings file; access(W_OK) by
// default. Replaceable because root can write to any folder.
using IniFolderCheck = bool (*)(const std::string& folder);
extern IniFolderCheck Ini_FolderWritable;
