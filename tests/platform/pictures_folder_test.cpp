// The user's pictures folder: what xdg-user-dir names, else ~/Pictures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/system.h"
#include "tests/common/scoped_env.h"
#include "tests/common/scratch_folder.h"

namespace {

// Succeeds when the shell finds the program on PATH: `command -v` then exits with 0 and
// std::system returns 0. Its output is discarded, so the test log stays quiet.
bool HaveXdgUserDir() {
    return std::system("command -v xdg-user-dir >/dev/null 2>&1") == 0;
}

TEST(PicturesFolder, IsWhatXdgUserDirNamesElsePicturesInTheHomeFolder) {
    struct Case {
        const char* what;
        const char* userDirs; // ~/.config/user-dirs.dirs, nullptr for none
        const char* expected; // below the home folder
        bool needsTool;       // only xdg-user-dir reads user-dirs.dirs
    };
    const Case cases[] = {
        {"set up", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/Bilder", true},
        {"set up with a trailing slash", "XDG_PICTURES_DIR=\"$HOME/Fotos/\"\n", "/Fotos", true},
        {"not set up", nullptr, "/Pictures", false},
        {"turned off: the home folder itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/Pictures",
         false},
        {"another folder only", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "/Pictures", false},
    };
    // Probed once, before any case replaces HOME.
    const bool tool = HaveXdgUserDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The other cases expect ~/Pictures with or without the tool, so they run on every
        // machine.
        if (c.needsTool && !tool) continue;
        ScratchFolder home("pictures");
        std::filesystem::create_directories(home.Path() + "/.config");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before PicturesFolder() looks.
        if (c.userDirs) std::ofstream(home.Path() + "/.config/user-dirs.dirs") << c.userDirs;
        ScopedEnv setHome("HOME", home.Path());
        // If set, this variable would send xdg-user-dir to another configuration folder than the
        // scratch ~/.config.
        ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(PicturesFolder(), home.Path() + c.expected);
    }
    // Comes after the loop, so the cases that need no tool have been checked by then.
    if (!tool) GTEST_SKIP() << "xdg-user-dir is not installed: only the ~/Pictures cases ran";
}

TEST(PicturesFolder, WithoutTheLookUpProgramIsPicturesInTheHomeFolder) {
    ScratchFolder home("pictures");
    ScopedEnv setHome("HOME", home.Path());
    // The scratch folder has no such subfolder, so a search along PATH finds no program at all.
    ScopedEnv noPath("PATH", home.Path() + "/nothing-here");
    EXPECT_EQ(PicturesFolder(), home.Path() + "/Pictures");
}

} // namespace
