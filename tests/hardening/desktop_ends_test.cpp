// The desktop program's backend at the edges of a run: how it ends (the exit
// status a script or a desktop session sees) and where it finds its folder
// when that folder's name is not UTF-8.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "cpu/cpu.h"
#include "folder_files.h"
#include "frontend/mainwindow.h"
#include "settings/ini.h"
#include "tests/common/scratch_folder.h"
#include "tests/qt/qt_fixture.h"

namespace fs = std::filesystem;

namespace {

class DesktopEnds : public QtTest {};

// Every end on an error message gives status 1, as the README says (a script
// can tell it from a quit, whatever the constant behind it holds); the end
// the user asks for gives 0.
TEST_F(DesktopEnds, ExitStatusTellsAnErrorFromAQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* what;
        std::function<void(const std::string& folder)> end;
        int status;
    };
    const Row rows[] = {
        {"Errr in INI File",
         [](const std::string& folder) {
             fs::create_directory(folder + "/quillaro.ini");
             Ini_Read("Video", "palette");
         },
         1},
        {"an unlisted opcode",
         [](const std::string&) {
             CPU_BuildOpcodeTable();
             CPU_PC = 0xC000;
             CPU_Memory[0xC000] = 0x02;
             CPU_Run(688);
         },
         1},
        {"decimal arithmetic",
         [](const std::string&) {
             CPU_BuildOpcodeTable();
             CPU_PC = 0xC000;
             const uint8_t code[] = {0xF8, 0x69, 0x01}; // SED; ADC #$01
             for (int i = 0; i < 3; ++i)
                 CPU_Memory[0xC000 + i] = code[i];
             CPU_Run(688);
         },
         1},
        {"File > Exit", [](const std::string&) { Menu_File_Exit_Click(); }, 0},
    };
    const std::string where = folder.path().toStdString();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                // The box is closed as soon as it shows, as a user would.
                backend->onMessageBox = [](QMessageBox& box) {
                    QTimer::singleShot(0, &box, &QMessageBox::accept);
                };
                r.end(where);
                std::_Exit(100); // not reached: every row ends the program
            },
            ::testing::ExitedWithCode(r.status), "");
    }
}

// This test runs twice: as itself, it copies its own program into a folder
// whose name is not UTF-8 and starts the copy, which (seeing
// QUILLARO_REPORT_TO) writes what its backend takes for the program's folder
// and for the read-me file there.
TEST(DesktopFolder, NameThatIsNotUtf8) {
    if (const char* report = std::getenv("QUILLARO_REPORT_TO")) {
        TestApp();
        QtBackend backend;
        SetBackend(&backend);
        std::ofstream(report, std::ios::binary) << ProgramFolder() << '\n'
                                                << ProgramFile("readme.txt") << '\n'
                                                << Ini_Path() << '\n';
        SetBackend(nullptr);
        return;
    }
    ScratchFolder scratch("folder-bytes");
    const std::string bin = scratch.Path() + "/bin\xFF\xFE-\xE9t\xE9";
    ASSERT_TRUE(fs::create_directory(bin));
    fs::copy_file("/proc/self/exe", bin + "/copy", fs::copy_options::none);
    fs::permissions(bin + "/copy", fs::perms::owner_all);
    std::ofstream(bin + "/readme.txt") << "read me";
    const std::string report = scratch.Path() + "/report";

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QUILLARO_REPORT_TO", report.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string copy = bin + "/copy";
        execl(copy.c_str(), copy.c_str(), "--gtest_filter=DesktopFolder.NameThatIsNotUtf8",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(FileText(report), bin + "\n" + bin + "/readme.txt\n" + bin + "/quillaro.ini\n");
}

} // namespace
