// quillaro(6)'s EXIT STATUS, read from the page the build makes, held against
// what the program does: each end is run where it can be run without a
// window, and otherwise taken from the constant the program ends with
// (the hardening tests run those ends and check the status the process has).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "frontend/commandline.h"
#include "platform/system.h"
#include "tests/common/manual_page.h"
#include "tests/common/process.h"

namespace {

const std::string kPage = QUILLARO_BINARY_DIR "/packaging/quillaro.6";

// Standard output goes to /dev/null unless args send it elsewhere.
int StatusOf(const std::string& environment, const std::string& args) {
    return RunProcess("exec >/dev/null; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                      environment + " " + ShellQuoted(QUILLARO_PROGRAM) + " " + args)
        .status;
}

TEST(ManualPage, ExitStatusesAreWhatTheProgramGives) {
    const std::map<int, std::string> page = ManualPageExitStatuses(kPage);
    ASSERT_FALSE(page.empty()) << "no EXIT STATUS section in " << kPage;

    struct Row {
        const char* end;
        const char* words; // what the page says of this end
        int status;
    };
    const Row rows[] = {
        {"Quit", "by Quit", kExitAsked},
        {"--help", "--help", StatusOf("", "--help")},
        {"--version", "--version", StatusOf("", "--version")},
        {"Errr in INI File", "\"Errr in INI File\"", kExitOnMessage},
        {"an unlisted opcode", "unlisted opcode", kExitOnMessage},
        {"decimal arithmetic", "decimal-mode arithmetic", kExitOnMessage},
        {"no display named", "no graphical display", StatusOf("", "")},
        {"a display that cannot be opened", "the one named cannot be opened",
         StatusOf("DISPLAY=unix:/nonexistent/display", "")},
        {"an unknown option", "an unknown option", StatusOf("", "--frames 3")},
        {"a second file", "a second file", StatusOf("", "a.nes b.nes")},
        {"--help into a full disk", "could not be written", StatusOf("", "--help >/dev/full")},
    };
    std::map<int, int> used;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.end);
        int listed = -1, times = 0;
        for (const auto& [status, text] : page)
            if (text.find(r.words) != std::string::npos) {
                listed = status;
                ++times;
            }
        EXPECT_EQ(times, 1) << "the page should name \"" << r.words << "\" under one status";
        if (times != 1) continue;
        EXPECT_EQ(listed, r.status) << "the page lists it under " << listed << ", the program gives "
                                    << r.status;
        ++used[listed];
    }
    for (const auto& [status, text] : page)
        EXPECT_GT(used[status], 0) << "status " << status << " is listed for nothing: " << text;
    // The constants themselves, where the program uses them before its
    // window opens.
    EXPECT_EQ(StatusOf("", "--bogus"), kExitRefusedOption);
    EXPECT_EQ(StatusOf("", ""), kExitNoDisplay);
}

} // namespace
