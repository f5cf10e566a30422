#include "frontend/commandline.h"

const char* const kCommandLineUsage =
    "Usage: quillaro [FILE.nes]\n"
    "       quillaro --help | --version\n"
    "\n"
    "Opens the Quillaro window. Given a cartridge image, loads and starts it as\n"
    "the Load ROM command would after choosing that file.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  --version      print the version\n"
    "\n"
    "Qt's own options (-platform NAME, -display NAME, -style NAME, ...) are\n"
    "handed to Qt.\n";

namespace {

// The window system's own options, which Qt takes from the command line
// itself (with one dash or two): those that take a value, then the others.
constexpr const char* kQtValueOptions[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "display",
    "geometry",
    "qwindowgeometry",
    "qwindowtitle",
    "qwindowicon",
    "style",
    "stylesheet",
    "session",
    "name",
    "title",
    "visual",
};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The option's name without its one or two dashes; empty when it is none.
std::string QtName(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return {};
    return arg.substr(arg[1] == '-' ? 2 : 1);
}

template <size_t N> bool Listed(const char* const (&names)[N], const std::string& name) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && Listed(kQtValueOptions, QtName(arg))) {
            ++i; // Qt reads it, and its value
        } else if (options && Listed(kQtFlagOptions, QtName(arg))) {
            // Qt reads it
        } else if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (options && arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            line.action = CommandLine::Action::Refused;
            line.error = "unknown option " + arg;
            return line;
        } else if (line.hasFile) {
            line.action = CommandLine::Action::Refused;
            line.error = "one cartridge at a time (" + line.file + ", " + arg + ")";
            return line;
        } else {
            line.file = arg;
            line.hasFile = true;
        }
    }
    return line;
}
