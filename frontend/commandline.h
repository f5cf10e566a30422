// The desktop program's command line: quillaro [FILE.nes], --help, --version.
#pragma once

#include <string>
#include <vector>

extern const char* const kCommandLineUsage;

// The desktop program's exit statuses before its window opens, as
// quillaro(6) lists them with those of platform/system.h.
inline constexpr int kExitRefusedOption = 1; // an unknown option, or a second file
inline constexpr int kExitNoDisplay = 1;     // no graphical display could be opened
inline constexpr int kExitOutputFailed = 1;  // --help or --version could not be written

struct CommandLine {
    enum class Action {
        Run,     // open the window; load and start `file` when one is given
        Help,    // print kCommandLineUsage, exit 0
        Version, // print kVersionLine, exit 0
        Refused, // print `error` and kCommandLineUsage to standard error, exit kExitRefusedOption
    };
    Action action = Action::Run;
    bool hasFile = false;
    std::string file;
    std::string error;
};

// The arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
