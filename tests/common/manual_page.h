// The entries of a manual page's EXIT STATUS section, read from the built
// page, so that tests can hold what the page says against what the program
// does.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The page's text in plain words: font changes dropped, "\-" as "-",
// "\(dq" as '"', and a request's words (".B text") as text.
inline std::string ManualPagePlain(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text[0] == '.') {
        const size_t space = text.find(' ');
        text = space == std::string::npos ? std::string() : text.substr(space + 1);
        // ".BR a b" joins its words; the quotes group them.
        std::string joined;
        for (char c : text)
            if (c != '"') joined += c;
        text = joined;
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'f' && i + 2 < text.size()) {
            i += 2; // \fB, \fI, \fR
        } else if (next == '-' || next == 'e') {
            out += next == '-' ? '-' : '\\';
            i += 1;
        } else if (next == '(' && i + 3 < text.size()) {
            const std::string name = text.substr(i + 2, 2);
            out += name == "dq" ? "\"" : name == "->" ? "->" : name == "mu" ? "x" : "?";
            i += 3;
        } else if (next == 'c') {
            i += 1;
        } else {
            out += next;
            i += 1;
        }
    }
    return out;
}

// Status -> the plain text of its entry, from ".TP" / ".B N" / text lines
// between ".SH EXIT STATUS" and the next section. Empty when the page or the
// section is missing.
inline std::map<int, std::string> ManualPageExitStatuses(const std::string& path) {
    std::ifstream in(path);
    std::map<int, std::string> entries;
    std::string line;
    bool inSection = false, expectStatus = false;
    int status = -1;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) {
            if (inSection) break;
            inSection = line.find("EXIT STATUS") != std::string::npos;
            continue;
        }
        if (!inSection) continue;
        if (line.rfind(".TP", 0) == 0) {
            expectStatus = true;
            continue;
        }
        if (expectStatus) {
            expectStatus = false;
            std::istringstream(ManualPagePlain(line)) >> status;
            entries[status];
            continue;
        }
        if (status < 0) continue;
        std::string& text = entries[status];
        const std::string plain = ManualPagePlain(line);
        if (plain.empty()) continue;
        text += (text.empty() ? "" : " ") + plain;
    }
    return entries;
}
