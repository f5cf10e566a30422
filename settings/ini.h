// The settings file "quillaro.ini" in the program's folder: sections and keys
// matched without regard to case, values returned exactly.
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* kIniFileName = "quillaro.ini";

std::string Ini_Path();
// The stored value, or "" when the file, section or key is missing. A file
// that exists but cannot be read shows "Errr in INI File" and ends the program.
std::string Ini_Read(const std::string& section, const std::string& key);
// Stores the value, creating what is missing. The file is replaced
// atomically; a failed write leaves the old file as it was.
void Ini_Write(const std::string& section, const std::string& key, const std::string& value);

// Writes the whole new text into the open temporary file and syncs it; false
// on any failure. Replaceable so that tests can make a write fail part-way.
using IniFileWriter = bool (*)(int fd, const char* data, size_t size);
extern IniFileWriter Ini_FileWriter;
