// Settings texts and what reads and writes make of them: one table for the
// text format on strings (ini_text_test.cpp) and for the file that holds it
// (ini_test.cpp), so that the two cannot drift apart.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace ini_cases {

// Hand-edited files: each row is a whole text and one lookup in it.
struct Read {
    // Names the row in a failure message; it plays no part in the lookup.
    const char* what;
    // A std::string, as is the expected value, because some rows hold zero bytes, at which a plain
    // C string would end.
    std::string file;
    const char *section, *key;
    std::string expected;
};

// The table is built at the first call and handed out by reference, so callers share one set of
// rows and must not change it.
inline const std::vector<Read>& Reads() {
    // Rows with zero bytes give their length by hand, since the string constructor would otherwise
    // stop at the first zero: 8 for the section line, 9 for "palette=l", then the zero, the d and
    // the line end make 20. Change such a text and its length together. The literal is split after
    // \x00 because a hex escape takes in each hex digit that follows, and d is one.
    static const std::vector<Read> rows = {
        {"plain", "[Video]\npalette=lcd\n", "Video", "palette", "lcd"},
        {"CR LF line ends", "[Video]\r\nmasks=on\r\npalette=lcd\r\n", "Video", "masks", "on"},
        {"byte-order mark", "\xEF\xBB\xBF[Video]\nmasks=on\n", "Video", "masks", "on"},
        {"blank lines and comments",
         "\n; options\n# more\n[Video]\n\n  ; palette=red\n#palette=bw\npalette=lcd\n", "Video",
         "palette", "lcd"},
        {"lines without =", "[Video]\nnonsense here\npalette\npalette=lcd\n", "Video", "palette",
         "lcd"},
        {"first duplicate wins", "[Video]\npalette=lcd\npalette=red\n", "Video", "palette", "lcd"},
        {"duplicate section, key in the second", "[Video]\nmasks=on\n[Video]\npalette=bw\n",
         "Video", "palette", "bw"},
        {"blanks around key and =", "[Video]\n  palette \t=  lcd\n", "Video", "palette", "lcd"},
        {"blanks after the value stay", "[Video]\nmasks=on  \n", "Video", "masks", "on  "},
        {"= and ; inside the value", "[General]\nlastdir=/a=b;c #d\n", "General", "lastdir",
         "/a=b;c #d"},
        {"empty value", "[Video]\nmasks=\n", "Video", "masks", ""},
        {"last line without line end", "[Video]\nmasks=on", "Video", "masks", "on"},
        {"blanks inside brackets", "[ Video ]\nmasks=on\n", "Video", "masks", "on"},
        {"text after the bracket", "[Video] ; display\nmasks=on\n", "Video", "masks", "on"},
        {"unclosed section line", "[General]\nmasks=off\n[Video\nmasks=on\n", "Video", "masks",
         "on"},
        {"unclosed section hides the keys from the one before",
         "[General]\nlastdir=/a/\n[Video\nmasks=on\n", "General", "masks", ""},
        {"keys before any section belong to none", "masks=on\n[Video]\n", "Video", "masks", ""},
        {"key of another section", "[General]\nmasks=on\n[Video]\n", "Video", "masks", ""},
        {"key is a prefix", "[Video]\nmask=on\n", "Video", "masks", ""},
        {"lone CR inside a line is text", "[Video]\nmasks=o\rn\n", "Video", "masks", "o\rn"},
        {"binary junk around the entry",
         std::string("\x00\xFF\x01[\x00\n\xFE=\xFF\n[Video]\npalette=lcd\n\x00\x00", 32), "Video",
         "palette", "lcd"},
        {"zero byte inside the value",
         std::string("[Video]\npalette=l\x00"
                     "d\n",
                     20),
         "Video", "palette",
         std::string("l\x00"
                     "d",
                     3)},
    };
    return rows;
}

// A write changes one line or adds one; everything else keeps its bytes.
struct Write {
    // Names the row in a failure message.
    const char* what;
    // The whole file before the write; the last field is the whole file after it, compared byte
    // for byte, so line ends and blanks count.
    std::string before;
    // The names as the caller gives them. They may differ in case from those in the file, as
    // "video" does for [Video], and the file's spelling must then survive.
    const char *section, *key, *value;
    std::string after;
};

inline const std::vector<Write>& Writes() {
    // Each value must also read back under the row's own section and key, which ini_test.cpp
    // checks after the write. Whether the text ends in a line end matters: after "lastdir=/a/"
    // with none, a new key gets a line end before it but none after it, while a new section is
    // written with its last line closed.
    static const std::vector<Write> rows = {
        {"replace in place", "[General]\nlastdir=/a/\nFrameskip=3\n[Video]\npalette=red\n",
         "General", "Frameskip", "4",
         "[General]\nlastdir=/a/\nFrameskip=4\n[Video]\npalette=red\n"},
        {"replace keeps the key's spelling, spacing and CR LF",
         "[Video]\r\n  Palette = red\r\nmasks=on\r\n", "video", "palette", "lcd",
         "[Video]\r\n  Palette = lcd\r\nmasks=on\r\n"},
        {"only the first of duplicates is replaced", "[Video]\npalette=red\npalette=bw\n", "Video",
         "palette", "lcd", "[Video]\npalette=lcd\npalette=bw\n"},
        {"new key after the section's last entry, before its trailing comment",
         "[General]\nlastdir=/a/\n\n; video\n[Video]\nmasks=on\n", "General", "Frameskip", "2",
         "[General]\nlastdir=/a/\nFrameskip=2\n\n; video\n[Video]\nmasks=on\n"},
        {"new key in an empty section", "[Video]\n[General]\nlastdir=/a/\n", "Video", "doubleb",
         "1", "[Video]\ndoubleb=1\n[General]\nlastdir=/a/\n"},
        {"new key in the first of duplicate sections",
         "[Video]\nmasks=on\n[General]\n[Video]\ndoubleb=1\n", "Video", "palette", "lcd",
         "[Video]\nmasks=on\npalette=lcd\n[General]\n[Video]\ndoubleb=1\n"},
        {"new key takes the file's CR LF", "[Video]\r\nmasks=on\r\n", "Video", "doubleb", "0",
         "[Video]\r\nmasks=on\r\ndoubleb=0\r\n"},
        {"new section at the end", "; mine\n[General]\nlastdir=/a/\n", "Video", "palette", "bw",
         "; mine\n[General]\nlastdir=/a/\n[Video]\npalette=bw\n"},
        {"new section after a last line without line end", "[General]\nlastdir=/a/", "Video",
         "masks", "on", "[General]\nlastdir=/a/\n[Video]\nmasks=on\n"},
        {"new key after a last line without line end", "[General]\nlastdir=/a/", "General",
         "Frameskip", "1", "[General]\nlastdir=/a/\nFrameskip=1"},
        {"byte-order mark kept", "\xEF\xBB\xBF[Video]\nmasks=on\n", "Video", "masks", "off",
         "\xEF\xBB\xBF[Video]\nmasks=off\n"},
        {"empty file", "", "Video", "palette", "lcd", "[Video]\npalette=lcd\n"},
        {"unclosed section line takes the key", "[Video\nmasks=on\n", "Video", "masks", "off",
         "[Video\nmasks=off\n"},
        {"empty value", "[Video]\nmasks=on\n", "Video", "masks", "", "[Video]\nmasks=\n"},
    };
    return rows;
}

// Names and values that would break the line structure; a write of them
// must leave the text as it was.
struct Refused {
    // The three arguments of one write, of which at least one cannot be stored.
    const char *section, *key, *value;
};

inline const std::vector<Refused>& RefusedWrites() {
    // Each row would be read back as something else. The first value would open a section at its
    // line feed; "last=dir" would split at the first = into the key last and the value "dir=/b/";
    // a key starting with ; would turn into a comment, and one starting with [ into a section
    // line. The values differ from the "/a/" that ini_test.cpp puts in the file, so a write that
    // did go through would show.
    static const std::vector<Refused> rows = {
        {"General", "lastdir", "/a/\n[Video]"},
        {"General", "lastdir", "/a/\r"},
        {"Gen]eral", "lastdir", "/b/"},
        {"General", "last=dir", "/b/"},
        {"General", "", "/b/"},
        {"General\n", "lastdir", "/b/"},
        {"General", ";lastdir", "/b/"},
        {"General", "[lastdir", "/b/"},
    };
    return rows;
}

// Texts pieced together from the characters that matter to the format, and
// the names a test reads and writes in them. `loneCR` adds a CR that no LF
// follows to the pieces.
inline std::string PiecedText(std::mt19937& rng, bool loneCR = false) {
    // The lone CR must stay last, since it is left out by drawing from a shorter range. The zero
    // byte needs the counted constructor; as a plain literal it would become an empty string.
    static const std::string pieces[] = {
        "[",     "]", "=",    "\n",      "\r\n",         " ",
        "\t",    ";", "#",    "Video",   "video",        "palette",
        "masks", "x", "\xFF", "General", "\xEF\xBB\xBF", std::string(1, '\0'),
        "\r"};
    // Indices run from 0 to 17 without the lone CR and to 18 with it. A new piece belongs before
    // the CR, and both numbers must grow with it.
    const unsigned count = loneCR ? 19 : 18;
    std::string text;
    // The count is drawn once, from 0 to 39, so an empty text is among the results.
    for (int n = static_cast<int>(rng() % 40); n > 0; --n)
        text += pieces[rng() % count];
    return text;
}
// ini_test.cpp sizes its table and its draws for three sections and three keys; a change in either
// count has to be made there too.
inline const char* const kPiecedSections[] = {"Video", "General", "x"};
// "Masks" differs in case from the piece "masks", so finding it depends on matching without case.
// "x" is a section name as well, which shows up any mixing of the two.
inline const char* const kPiecedKeys[] = {"palette", "Masks", "x"};

} // namespace ini_cases
