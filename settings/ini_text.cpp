// The settings file's text format (settings/ini_text.h). Nothing is stored
// per line, so that memory stays the size of the text whatever it is made
// of: a file of the largest size a read accepts may be sixteen million lines.
#include "settings/ini_text.h"

#include <cstddef>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

enum class LineKind { Other, Section, Entry };

// One line of the file: its text without the line end, and the line end itself
// ("\n", "\r\n" or "" for a last line without one).
struct Line {
    std::string_view text;
    std::string_view end;
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name
    std::string_view value; // entries only
};

Line ClassifyLine(std::string_view text, std::string_view end) {
    Line line;
    line.text = text;
    line.end = end;
    std::string_view s = Trim(text);
    if (s.empty() || s.front() == ';' || s.front() == '#') return line;
    if (s.front() == '[') {
        s.remove_prefix(1);
        size_t close = s.find(']');
        line.kind = LineKind::Section;
        line.name = Trim(close == std::string_view::npos ? s : s.substr(0, close));
        return line;
    }
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = LineKind::Entry;
    line.name = Trim(text.substr(0, eq));
    std::string_view value = text.substr(eq + 1);
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    line.value = value;
    return line;
}

// Calls f(index, line) for every line of the file, the byte-order mark
// skipped, until f returns false. Nothing is stored per line, so that memory
// stays the size of the text whatever the file is made of (16 MiB of line
// feeds are 16 million lines).
template <typename F> void ForEachLine(std::string_view text, F&& f) {
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    for (size_t index = 0; !text.empty(); ++index) {
        // Empty lines are most of what a runaway file holds; they need no search.
        if (text.front() == '\n') {
            Line empty;
            empty.end = text.substr(0, 1);
            if (!f(index, empty)) return;
            text.remove_prefix(1);
            continue;
        }
        const size_t nl = text.find('\n');
        std::string_view body = nl == std::string_view::npos ? text : text.substr(0, nl);
        std::string_view end;
        if (nl != std::string_view::npos) {
            const bool cr = !body.empty() && body.back() == '\r';
            if (cr) body.remove_suffix(1);
            end = text.substr(body.size(), cr ? 2 : 1);
        }
        if (!f(index, ClassifyLine(body, end))) return;
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
}

constexpr size_t kNone = static_cast<size_t>(-1);

// What a write needs to know before it copies the file: the first entry named
// `key` in a section named `section` (`hit`); else where a new key of that
// section goes (`insertAt`: after the last entry of the first section of that
// name, or after its header when it has none); the line end the file uses;
// and the last line, when it has no line end.
struct Survey {
    size_t hit = kNone;
    size_t insertAt = kNone;
    std::string_view nl = "\n";
    bool sawEnd = false;
    bool lastHasNoEnd = false;
    Line last;
};

Survey SurveyFile(std::string_view text, std::string_view section, std::string_view key) {
    Survey s;
    bool inSection = false;
    bool firstSectionDone = false;
    ForEachLine(text, [&](size_t i, const Line& line) {
        if (!s.sawEnd && !line.end.empty()) {
            s.nl = line.end;
            s.sawEnd = true;
        }
        if (line.kind == LineKind::Section) {
            inSection = SameName(line.name, section);
            if (s.insertAt != kNone) firstSectionDone = true;
            if (inSection && s.insertAt == kNone) s.insertAt = i;
        } else if (inSection && line.kind == LineKind::Entry) {
            if (s.hit == kNone && SameName(line.name, key)) s.hit = i;
            if (!firstSectionDone) s.insertAt = i;
        }
        s.last = line;
        s.lastHasNoEnd = line.end.empty();
        return true;
    });
    return s;
}

// The line end to give a last line that had none when something follows it.
// A line whose text ends in CR (a CR that no LF followed) gets CR LF, so that
// the CR stays part of its text instead of becoming half of the new line end.
std::string_view EndAfter(const Line& line, std::string_view nl) {
    if (!line.end.empty()) return line.end;
    if (!line.text.empty() && line.text.back() == '\r') return "\r\n";
    return nl;
}

} // namespace

std::optional<std::string_view> IniText_Find(std::string_view text, std::string_view section,
                                             std::string_view key) {
    // The same reading of the lines as ForEachLine and ClassifyLine, in one
    // tight pass: every start-up reads the whole file once per option, and a
    // file of the largest size may be eight million lines.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    const char* const p = text.data();
    const size_t n = text.size();
    bool inSection = false;
    for (size_t pos = 0; pos < n;) {
        // A plain loop: most lines of such a file are a few bytes long, too
        // short to repay a library search's set-up.
        size_t lineEnd = pos;
        while (lineEnd < n && p[lineEnd] != '\n')
            ++lineEnd;
        const bool nl = lineEnd < n;
        size_t bodyEnd = lineEnd;
        if (nl && bodyEnd > pos && p[bodyEnd - 1] == '\r') --bodyEnd;
        const std::string_view body(p + pos, bodyEnd - pos);
        pos = nl ? lineEnd + 1 : n;

        size_t first = 0;
        while (first < body.size() && IsBlank(body[first]))
            ++first;
        if (first == body.size()) continue;
        const char c = body[first];
        if (c == '[') {
            std::string_view rest = body.substr(first + 1);
            const size_t close = rest.find(']');
            inSection = SameName(
                Trim(close == std::string_view::npos ? rest : rest.substr(0, close)), section);
        } else if (inSection && c != ';' && c != '#') {
            size_t eq = first;
            while (eq < body.size() && body[eq] != '=')
                ++eq;
            if (eq == body.size() || !SameName(Trim(body.substr(0, eq)), key)) continue;
            std::string_view value = body.substr(eq + 1);
            while (!value.empty() && IsBlank(value.front()))
                value.remove_prefix(1);
            return value;
        }
    }
    return std::nullopt;
}

bool IniText_Storable(std::string_view section, std::string_view key, std::string_view value) {
    auto hasLineEnd = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value)) return false;
    if (section.find(']') != section.npos || Trim(section) != section) return false;
    if (key.empty() || Trim(key) != key || key.find('=') != key.npos) return false;
    return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

std::string IniText_Set(std::string_view old, std::string_view section, std::string_view key,
                        std::string_view value) {
    const Survey s = SurveyFile(old, section, key);
    const size_t insertAt = s.hit == kNone ? s.insertAt : kNone;

    std::string out;
    out.reserve(old.size() + section.size() + key.size() + value.size() + 8);
    if (old.substr(0, kBom.size()) == kBom) out += kBom;
    ForEachLine(old, [&](size_t i, const Line& line) {
        if (i == s.hit) {
            // Keep whatever stood before the value ("key = "), replace the rest.
            out += line.text.substr(0, static_cast<size_t>(line.value.data() - line.text.data()));
            out += value;
            out += line.end;
        } else if (i == insertAt) {
            out += line.text;
            out += EndAfter(line, s.nl);
            out.append(key).append("=").append(value);
            out += line.end;
        } else {
            out += line.text;
            out += line.end;
        }
        return true;
    });
    if (s.hit == kNone && insertAt == kNone) {
        if (s.lastHasNoEnd) out += EndAfter(s.last, s.nl);
        out.append("[").append(section).append("]");
        out += s.nl;
        out.append(key).append("=").append(value);
        out += s.nl;
    }
    return out;
}
