// The settings file's text format, on strings alone; finding, locking and
// replacing the file is settings/ini.h.
//
//   * Lines end in LF or CR LF; a UTF-8 byte-order mark at the start is skipped
//     (and kept when the text is rewritten).
//   * "[name]" starts a section. Blanks around the name are dropped. A line
//     that opens with "[" but has no "]" starts a section named by the rest of
//     the line, so a hand-edited "[Video" still groups the keys below it.
//   * "key=value": blanks (space, tab) around the key and directly after the
//     "=" belong to neither; the value is the rest of the line exactly, case
//     and trailing blanks included. The system itself writes "key=value".
//   * Blank lines, comments (first non-blank character ";" or "#") and lines
//     without "=" are ignored; entries before the first section belong to none.
//   * Section and key names match without regard to ASCII case. When a key is
//     present twice, the first one counts, for reading and for replacing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of the first entry named `key` in any section named `section`
// (a view into `text`), or nothing when there is no such entry.
std::optional<std::string_view> IniText_Find(std::string_view text, std::string_view section,
                                             std::string_view key);

// Whether the names and the value can be stored without breaking the line
// structure: no line end anywhere, no "]" in the section or "=" in the key,
// no blanks around either name, and a key that reads back as a key.
bool IniText_Storable(std::string_view section, std::string_view key, std::string_view value);

// The text with `value` stored under the names, which IniText_Storable must
// accept. The first entry of that key in a section of that name has its
// value replaced, keeping whatever stood before it ("key = "); else the key
// is added after the last entry of the first section of that name (after
// its header when it has none); else the section is added at the end. Every
// other line keeps its text and line end; new lines take the text's first
// line end, LF in a text that has none.
std::string IniText_Set(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);
