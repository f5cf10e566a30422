// quillaro --help, --version and an unknown option, as a user types them.
// None of them may need a display: DISPLAY and the platform are taken away.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/process.h"

namespace {

// Standard output alone, or standard error alone.
ProcessResult Quillaro(const std::string& args, bool errorOnly = false) {
    const std::string program = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                ShellQuoted(QUILLARO_PROGRAM) + " " + args;
    return RunProcess(errorOnly ? "{ " + program + " 2>&1 >/dev/null; }"
                                : "{ " + program + " 2>/dev/null; }");
}

TEST(ProgramCommandLine, VersionAndHelpPrintAndExitWithoutAWindow) {
    const ProcessResult version = Quillaro("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "Quillaro 1.0.8\n");
    for (const char* flag : {"--help", "-h"}) {
        const ProcessResult help = Quillaro(flag);
        EXPECT_EQ(help.status, 0) << flag;
        EXPECT_EQ(help.output.rfind("Usage: quillaro [FILE.nes]\n", 0), 0u) << help.output;
        EXPECT_NE(help.output.find("--version"), std::string::npos);
    }
}

TEST(ProgramCommandLine, AnUnknownOptionPrintsTheUsageToStandardError) {
    for (const char* args : {"--frames 3", "-x game.nes", "a.nes b.nes"}) {
        const ProcessResult out = Quillaro(args);
        EXPECT_EQ(out.status, 1) << args;
        EXPECT_EQ(out.output, "") << args;
        const ProcessResult err = Quillaro(args, true);
        EXPECT_EQ(err.status, 1) << args;
        EXPECT_NE(err.output.find("Usage: quillaro [FILE.nes]"), std::string::npos) << err.output;
    }
    EXPECT_NE(Quillaro("--frames", true).output.find("unknown option --frames"), std::string::npos);
}

} // namespace
