// Where the program finds the files it ships: beside itself in a build tree
// or a portable copy, in the data folder of an installation otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
// on: no file of the sources names the folder of the checkout or of the build
// (as a generated path pasted into a source would). Those folders' own build
// trees and the version control's files aside. A folder's name counts only as
// a whole: /tmp/q names /tmp/q and /tmp/q/x, not /tmp/quillaro-XXXXXX.
bool NamesFolder(const std::string& text, const std::string& folder) {
    // What may continue a name on either side; before it, a separator too.
    auto inName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    };
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + 1)) {
        const size_t after = at + folder.size();
        const bool ends = after == text.size() || !inName(text[after]);
        const bool starts = at == 0 || !(inName(text[at - 1]) || text[at - 1] == '/');
        if (ends && starts) return true;
    }
    return false;
}

TEST(InstallLayout, NamesFolderOnlyAsAWhole) {
    struct Row {
        const char* text;
        bool names;
    };
    const Row rows[] = {
        {"root=/tmp/q", true},
        {"/tmp/q/build/x", true},
        {"\"/tmp/q\"", true},
        {"/tmp/q", true},
        {"mktemp -d /tmp/q-deb.XXXXXX", false},
        {"/tmp/qq", false},
        {"/tmp/q.d", false},
        {"/x/tmp/q/y", false},
        {"/tmp/", false},
    };
    for (const Row& r : rows) EXPECT_EQ(NamesFolder(r.text, "/tmp/q"), r.names) << r.text;
}

TEST(InstallLayout, SourcesNameNoFolderOfThisMachine) {
    const fs::path sources = fs::canonical(QUILLARO_SOURCE_DIR);
    std::vector<std::string> folders;
    for (const fs::path& p : {fs::path(QUILLARO_SOURCE_DIR), sources, fs::path(QUILLARO_BINARY_DIR),
                              fs::weakly_canonical(QUILLARO_BINARY_DIR)}) {
        std::string folder = p.lexically_normal().string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // The root names every absolute path: nothing to look for.
        if (folder.size() > 1 && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    if (folders.empty()) GTEST_SKIP() << "the sources and the build sit in the root folder";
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
        for (const std::string& folder : folders)
            if (NamesFolder(text, folder))
                naming.push_back(fs::relative(path, sources).string() + " names " + folder);
    }
    EXPECT_TRUE(naming.empty()) << ::testing::PrintToString(naming);
}

} // namespace
