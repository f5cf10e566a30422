// Where the program finds the files it ships: beside itself in a build tree
// or a portable copy, in the data folder of an installation otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

// The programs' folder below the prefix, as installed (games).
const fs::path kPrograms = QUILLARO_INSTALL_PROGRAMDIR;

TEST(InstallLayout, ShippedFilesBesideTheProgramOrInTheDataFolder) {
    struct Row {
        const char* what;
        bool beside, installed;
        fs::path expected; // relative to the prefix
    };
    const Row rows[] = {
        {"build tree", true, false, kPrograms / "readme.txt"},
        {"installed", false, true, "share/quillaro/readme.txt"},
        {"both: the one beside wins", true, true, kPrograms / "readme.txt"},
        {"neither: the path beside", false, false, kPrograms / "readme.txt"},
    };
    const fs::path prefix =
        fs::temp_directory_path() / ("quillaro-layout-" + std::to_string(getpid()));
    HeadlessBackend backend;
    backend.folder = (prefix / kPrograms).string();
    SetBackend(&backend);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(prefix);
        const fs::path data = prefix / kPrograms / QUILLARO_DATA_FROM_BIN;
        fs::create_directories(prefix / kPrograms);
        fs::create_directories(data);
        if (r.beside) std::ofstream(prefix / kPrograms / "readme.txt") << "beside";
        if (r.installed) std::ofstream(data / "readme.txt") << "installed";
        EXPECT_EQ(fs::weakly_canonical(ProgramFile("readme.txt")),
                  fs::weakly_canonical(prefix / r.expected));
    }
    // A folder ships too: the demo cartridge's.
    fs::create_directories(prefix / kPrograms / QUILLARO_DATA_FROM_BIN / "roms");
    EXPECT_EQ(fs::weakly_canonical(ProgramFile("roms")),
              fs::weakly_canonical(prefix / "share/quillaro/roms"));
    SetBackend(nullptr);
    fs::remove_all(prefix);
}

} // namespace
