// Where the program finds the files it ships: beside itself in a build tree
// or a portable copy, in the data folder of an installation otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A fresh machine has none of the folders of the machine the project is built
// on: no file of the sources names the folder the source tree sits in (its
// build trees and the version control's files aside). The parent of the
// sources stands for such a path, whatever machine runs the test.
TEST(InstallLayout, SourcesNameNoFolderOfThisMachine) {
    const fs::path sources = fs::canonical(QUILLARO_SOURCE_DIR);
    const std::string parent = sources.parent_path().string();
    if (parent.size() < 2) GTEST_SKIP() << "the sources sit in the root folder";
    const std::string needle = parent + "/";
    std::vector<std::string> naming;
    for (auto it = fs::recursive_directory_iterator(sources); it != fs::end(it); ++it) {
        const fs::path& path = it->path();
        if (path.filename() == ".git" ||
            (it->is_directory() && fs::exists(path / "CMakeCache.txt"))) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->file_size() > (1u << 20)) continue;
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (text.find(needle) != std::string::npos)
            naming.push_back(fs::relative(path, sources).string());
    }
    EXPECT_TRUE(naming.empty()) << "files naming " << needle << ": " << ::testing::PrintToString(naming);
}

} // namespace
