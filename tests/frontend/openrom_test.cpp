#include "frontend/openrom.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cartridge/ines.h"
#include "cpu/cpu.h"
#include "frontend/loadrom.h"
#include "frontend/run_flags.h"
#include "platform/headless.h"
#include "settings/ini.h"

namespace fs = std::filesystem;

namespace {

// A folder tree with two "drives" (mount points listed in a table of the
// test's own) and cartridge images whose names mix letter case:
//   drive/prog/                 the program's folder (settings file)
//   drive/Roms Here/game.nes    valid, 1 PRG + 1 CHR, vertical mirroring
//   drive/Roms Here/GAME2.NES   valid, 2 PRG, battery + trainer + four screens
//   drive/Roms Here/Mixed.NeS   signature in lower case: not valid
//   drive/Roms Here/notes.txt, drive/Roms Here/dir.nes/
//   other/other.nes             on the second drive
class BrowserTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // A name of its own: the same test may run at the same time in
        // another build on this machine.
        std::string unique = (fs::temp_directory_path() /
                              ("quillaro-browser-" +
                               std::string(::testing::UnitTest::GetInstance()
                                               ->current_test_info()
                                               ->name()) +
                               "-XXXXXX"))
                                 .string();
        ASSERT_NE(mkdtemp(unique.data()), nullptr);
        root = unique;
        drive = root / "drive";
        other = root / "other";
        prog = drive / "prog";
        roms = drive / "Roms Here";
        fs::create_directories(prog);
        fs::create_directories(roms / "dir.nes");
        fs::create_directories(other);
        WriteImage(roms / "game.nes", "NES", 1, 1, 0x01);
        WriteImage(roms / "GAME2.NES", "NES", 2, 0, 0x0E);
        WriteImage(roms / "Mixed.NeS", "nes", 1, 1, 0x01);
        std::ofstream(roms / "notes.txt") << "not a cartridge";
        WriteImage(other / "other.nes", "NES", 1, 0, 0x00);

        mounts = (root / "mounts").string();
        std::ofstream(mounts) << "proc /proc proc rw 0 0\n"
                              << "/dev/sdb1 " << drive.string() << " ext4 rw 0 0\n"
                              << "/dev/sdc1 " << other.string() << " vfat rw 0 0\n";

        backend.folder = prog.string();
        SetBackend(&backend);

        ROM_Folder.clear();
        ROM_FileName.clear();
        ROM_OpenPath.clear();
        ROM_Valid = 0;
        ROM_ImageBytes = 0;
        ROM_MirrorV = ROM_Battery = ROM_Trainer = ROM_FourScreen = 0;
        OpenROM.Created = false;
        OpenROM.Visible = false;
        OpenROM.Tag.clear();
        OpenROM.MountsTable = mounts;
    }

    void TearDown() override {
        SetBackend(nullptr);
        OpenROM.Created = false;
        OpenROM.Visible = false;
        OpenROM.MountsTable = kMountsTable;
        fs::remove_all(root);
    }

    static void WriteImage(const fs::path& path, const char* id, uint8_t prg, uint8_t chr,
                           uint8_t flags6) {
        std::vector<char> bytes(16 + prg * 16384 + chr * 8192, 0);
        bytes[0] = id[0];
        bytes[1] = id[1];
        bytes[2] = id[2];
        bytes[3] = 0x1A;
        bytes[4] = static_cast<char>(prg);
        bytes[5] = static_cast<char>(chr);
        bytes[6] = static_cast<char>(flags6);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    void Show() { backend.Show(OpenROM); }
    // The frame's close box: the window goes away and is created afresh next time.
    void CloseByFrame() {
        OpenROM_Unload();
        OpenROM.Created = false;
        OpenROM.Visible = false;
    }
    void GoTo(const fs::path& folder) { ASSERT_TRUE(OpenROM.Directorios.SetPath(folder.string())); }
    int IndexOf(const std::string& name) {
        const auto& names = OpenROM.Archivos.Names();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    void ClickFile(const std::string& name) { OpenROM.Archivos.ClickItem(IndexOf(name)); }
    std::string Upper(const fs::path& p) { return UpperCase(p.string()); }

    fs::path root, drive, other, prog, roms;
    std::string mounts;
    HeadlessBackend backend;
};

TEST_F(BrowserTree, FirstShowWithoutSettingsStartsAtTheRootOfTheProgramsDrive) {
    ASSERT_FALSE(fs::exists(prog / kIniFileName));
    Show();
    EXPECT_TRUE(OpenROM.Created);
    EXPECT_EQ(OpenROM.LastFolder, "");
    EXPECT_EQ(OpenROM.Unidades.Drive(), drive.string());
    const std::vector<std::string> drives = {"/", drive.string(), other.string()};
    EXPECT_EQ(OpenROM.Unidades.Drives(), drives);
    EXPECT_EQ(OpenROM.Directorios.Path(), drive.string());
    EXPECT_EQ(OpenROM.Directorios.SubFolders(), (std::vector<std::string>{"prog", "Roms Here"}));
    EXPECT_EQ(OpenROM.Archivos.Path(), drive.string());
    EXPECT_TRUE(OpenROM.Archivos.Names().empty());
    EXPECT_EQ(OpenROM.Tag, "");
}

TEST_F(BrowserTree, FirstShowOpensTheShippedRomsFolderWhenThereIsOne) {
    const fs::path shipped = prog / "roms";
    fs::create_directory(shipped);
    WriteImage(shipped / "demo.nes", "NES", 1, 1, 0x00);
    Show();
    EXPECT_EQ(OpenROM.Unidades.Drive(), drive.string());
    EXPECT_EQ(OpenROM.Directorios.Path(), shipped.string());
    EXPECT_EQ(OpenROM.Archivos.Names(), (std::vector<std::string>{"demo.nes"}));

    // A remembered folder, even one that is gone, is not replaced by it.
    Ini_Write("General", "lastdir", (drive / "deleted").string());
    CloseByFrame();
    Show();
    EXPECT_EQ(OpenROM.Directorios.Path(), drive.string());
}

TEST_F(BrowserTree, FolderChangeListsImagesInAnyCaseAndNothingElse) {
    Show();
    GoTo(roms);
    EXPECT_EQ(OpenROM.Archivos.Path(), roms.string());
    const std::vector<std::string> expected = {"game.nes", "GAME2.NES", "Mixed.NeS"};
    EXPECT_EQ(OpenROM.Archivos.Names(), expected);
}

TEST_F(BrowserTree, ClickRecordsUpperCaseNamesAndReadsTheFileClicked) {
    struct Case {
        const char* name;
        const char* recorded;
        int32_t imageBytes;
        bool valid, mirrorV, battery, trainer, fourScreen;
    };
    // In this order, the invalid image follows one with battery, trainer and
    // four screens set: those fields keep the earlier values, the boxes must not.
    const Case cases[] = {
        {"GAME2.NES", "GAME2.NES", 2 * 16384, true, false, true, true, true},
        {"Mixed.NeS", "MIXED.NES", 16384 + 8192, false, false, false, false, false},
        {"game.nes", "GAME.NES", 16384 + 8192, true, true, false, false, false},
    };
    Show();
    GoTo(roms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickFile(c.name);
        EXPECT_EQ(ROM_FileName, c.recorded);
        EXPECT_EQ(ROM_Folder, Upper(roms) + "/");
        EXPECT_EQ(ROM_OpenPath, (roms / c.name).string());
        // The upper-case path names no file here; the header read is still the clicked one's.
        EXPECT_FALSE(fs::exists(ROM_Folder + ROM_FileName));
        EXPECT_EQ(ROM_ImageBytes, c.imageBytes);
        EXPECT_EQ(ROM_Valid != 0, c.valid);
        if (c.valid) {
            EXPECT_EQ(ROM_MirrorV, c.mirrorV ? 1 : 0);
            EXPECT_EQ(ROM_Battery, c.battery ? 1 : 0);
        }
        EXPECT_EQ(OpenROM.Info_Valido.Value(), c.valid);
        EXPECT_EQ(OpenROM.Info_MirrorV.Value(), c.mirrorV);
        EXPECT_EQ(OpenROM.Info_Batt.Value(), c.battery);
        EXPECT_EQ(OpenROM.Info_Trainer.Value(), c.trainer);
        EXPECT_EQ(OpenROM.Info_FourScr.Value(), c.fourScreen);
        EXPECT_EQ(OpenROM.Tag, "");
        EXPECT_TRUE(OpenROM.Visible);
    }
}

TEST_F(BrowserTree, FileAtTheRootOfADriveGetsOneSeparator) {
    Show();
    OpenROM.Unidades.SetDrive(other.string());
    ClickFile("other.nes");
    EXPECT_EQ(ROM_Folder, Upper(other) + "/");
    EXPECT_EQ(ROM_OpenPath, (other / "other.nes").string());
    EXPECT_TRUE(OpenROM.Info_Valido.Value());
}

TEST_F(BrowserTree, FileRemovedAfterListingIsRecordedButShowsNoFlags) {
    Show();
    GoTo(roms);
    ClickFile("game.nes");
    ASSERT_TRUE(OpenROM.Info_MirrorV.Value());
    fs::remove(roms / "GAME2.NES");
    ClickFile("GAME2.NES");
    EXPECT_EQ(ROM_FileName, "GAME2.NES");
    EXPECT_FALSE(OpenROM.Info_Valido.Value());
    EXPECT_FALSE(OpenROM.Info_MirrorV.Value());
}

TEST_F(BrowserTree, CancelAfterAClickKeepsTheClickedFilesHeader) {
    Show();
    GoTo(roms);
    ClickFile("GAME2.NES");
    OpenROM.Boton_Cancel.Click();
    EXPECT_EQ(OpenROM.Tag, "NO");
    EXPECT_FALSE(OpenROM.Visible);
    EXPECT_EQ(ROM_FileName, "GAME2.NES");
    EXPECT_EQ(ROM_ImageBytes, 2 * 16384);
    EXPECT_EQ(ROM_Battery, 1);
    // Cancel stores nothing.
    EXPECT_EQ(Ini_Read("General", "Lastdir"), "");
}

TEST_F(BrowserTree, OpenWithoutAClickAnswersSIWithEmptyNames) {
    Show();
    GoTo(roms);
    OpenROM.Boton_Abrir.Click();
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_FALSE(OpenROM.Visible);
    EXPECT_EQ(ROM_FileName, "");
    EXPECT_EQ(ROM_Folder, "");
    EXPECT_EQ(Ini_Read("General", "Lastdir"), roms.string());
}

TEST_F(BrowserTree, DoubleClickOpensTheFile) {
    Show();
    GoTo(roms);
    // A double click comes after the click of its first press.
    OpenROM.Archivos.ClickItem(IndexOf("game.nes"));
    OpenROM.Archivos.DblClickItem(IndexOf("game.nes"));
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_FALSE(OpenROM.Visible);
    EXPECT_EQ(ROM_FileName, "GAME.NES");
    EXPECT_EQ(ROM_OpenPath, (roms / "game.nes").string());
    EXPECT_EQ(Ini_Read("General", "Lastdir"), roms.string());
}

// Escape is the cancel button; Return with a file selected is a double click
// on it, and with none does nothing at all.
TEST_F(BrowserTree, DialogKeysCancelOrOpenTheSelectedFile) {
    struct Case {
        const char* what;
        DialogKey key;
        const char* selected; // nullptr: no file selected
        const char* tag;      // "" when the window stays up
    };
    const Case cases[] = {
        {"Escape after a click", DialogKey::Escape, "GAME2.NES", "NO"},
        {"Escape with nothing selected", DialogKey::Escape, nullptr, "NO"},
        {"Return on a file", DialogKey::Return, "game.nes", "SI"},
        {"Return with nothing selected", DialogKey::Return, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseByFrame();
        ROM_FileName.clear();
        Show();
        GoTo(roms);
        if (c.selected) ClickFile(c.selected);
        ASSERT_TRUE(OpenROM.DialogKeyDown);
        OpenROM.DialogKeyDown(c.key);
        EXPECT_EQ(OpenROM.Tag, c.tag);
        EXPECT_EQ(OpenROM.Visible, std::string(c.tag).empty());
        EXPECT_EQ(Ini_Read("General", "Lastdir"),
                  std::string(c.tag) == "SI" ? roms.string() : std::string());
        EXPECT_EQ(ROM_FileName, c.selected ? UpperCase(c.selected) : "");
        Ini_Write("General", "lastdir", "");
    }
}

// The file Return opens is the one selected in the list, as a double click
// on it would, even when a file chosen elsewhere was recorded since.
TEST_F(BrowserTree, ReturnOpensTheSelectedFileNotTheLastRecorded) {
    Show();
    GoTo(roms);
    ClickFile("game.nes");
    OpenROM_ChooseFile((other / "other.nes").string());
    OpenROM.DialogKeyDown(DialogKey::Return);
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_EQ(ROM_FileName, "GAME.NES");
    EXPECT_EQ(ROM_OpenPath, (roms / "game.nes").string());
}

TEST_F(BrowserTree, LastFolderIsRememberedThroughTheSettingsFile) {
    // The way the Load ROM command uses the window: modal, the user acting inside.
    backend.onModal = [&](Window&) {
        GoTo(roms);
        ClickFile("game.nes");
        OpenROM.Boton_Abrir.Click();
    };
    backend.ShowModal(OpenROM);
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_TRUE(ROM_ReadImage(true));
    EXPECT_EQ(ROM_Image.size(), size_t(16384 + 8192));

    std::ifstream ini(prog / kIniFileName);
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("lastdir=" + roms.string()), std::string::npos) << text;

    // A later start of the program: a new window reads the folder again.
    CloseByFrame();
    backend.onModal = nullptr;
    Show();
    EXPECT_EQ(OpenROM.LastFolder, roms.string());
    EXPECT_EQ(OpenROM.Unidades.Drive(), drive.string());
    EXPECT_EQ(OpenROM.Directorios.Path(), roms.string());
    EXPECT_EQ(OpenROM.Archivos.Names().size(), 3u);
    EXPECT_EQ(OpenROM.Archivos.ListIndex(), -1);
}

TEST_F(BrowserTree, HidingKeepsTheWindowAsTheUserLeftIt) {
    Show();
    GoTo(roms);
    ClickFile("GAME2.NES");
    OpenROM.Boton_Cancel.Click();
    Ini_Write("General", "lastdir", other.string());

    Show(); // not created again: Load does not run, the settings are not read
    EXPECT_EQ(OpenROM.Directorios.Path(), roms.string());
    EXPECT_EQ(OpenROM.Archivos.FileName(), "GAME2.NES");
    EXPECT_EQ(OpenROM.Tag, "NO");
    EXPECT_EQ(OpenROM.LastFolder, "");
}

TEST_F(BrowserTree, EveryShowingReadsTheFolderAgainKeepingTheSelection) {
    Show();
    GoTo(roms);
    ClickFile("GAME2.NES");
    OpenROM.Boton_Cancel.Click();
    const std::string drive = OpenROM.Unidades.Drive();
    WriteImage(roms / "added.nes", "NES", 1, 1, 0x00);
    fs::create_directory(roms / "Added folder");
    fs::remove(roms / "game.nes");

    Show();
    EXPECT_EQ(OpenROM.Archivos.Names(),
              (std::vector<std::string>{"added.nes", "GAME2.NES", "Mixed.NeS"}));
    EXPECT_EQ(OpenROM.Directorios.SubFolders(),
              (std::vector<std::string>{"Added folder", "dir.nes"}));
    EXPECT_EQ(OpenROM.Archivos.FileName(), "GAME2.NES");
    EXPECT_EQ(OpenROM.Directorios.Path(), roms.string());
    EXPECT_EQ(OpenROM.Unidades.Drive(), drive);
    EXPECT_EQ(ROM_FileName, "GAME2.NES"); // re-selecting is no click
    EXPECT_EQ(OpenROM.Tag, "NO");

    // The file selected has gone meanwhile: nothing is selected.
    OpenROM.Boton_Cancel.Click();
    fs::remove(roms / "GAME2.NES");
    Show();
    EXPECT_EQ(OpenROM.Archivos.FileName(), "");
    EXPECT_EQ(OpenROM.Archivos.Names(), (std::vector<std::string>{"added.nes", "Mixed.NeS"}));
}

TEST_F(BrowserTree, ClosingByTheFrameIsNeverReadAsOpen) {
    Show();
    GoTo(roms);
    ClickFile("game.nes");
    OpenROM.Boton_Abrir.Click();
    ASSERT_EQ(OpenROM.Tag, "SI");
    Show();
    CloseByFrame();
    EXPECT_NE(OpenROM.Tag, "SI");
}

TEST_F(BrowserTree, RememberedFolderThatIsUnusableLeavesTheDrivesRoot) {
    const std::string cases[] = {"", (drive / "deleted").string(), (roms / "game.nes").string()};
    for (const std::string& last : cases) {
        SCOPED_TRACE(last);
        Ini_Write("General", "lastdir", last);
        CloseByFrame();
        Show();
        EXPECT_EQ(OpenROM.LastFolder, last);
        EXPECT_EQ(OpenROM.Unidades.Drive(), drive.string());
        EXPECT_EQ(OpenROM.Directorios.Path(), drive.string());
        EXPECT_EQ(OpenROM.Archivos.Path(), drive.string());
    }
}

TEST_F(BrowserTree, RememberedFolderOnAnotherDriveSelectsThatDrive) {
    Ini_Write("General", "lastdir", other.string());
    Show();
    EXPECT_EQ(OpenROM.Unidades.Drive(), other.string());
    EXPECT_EQ(OpenROM.Directorios.Path(), other.string());
    EXPECT_EQ(OpenROM.Archivos.Names(), std::vector<std::string>{"other.nes"});
}

TEST_F(BrowserTree, ChangeOfDriveMovesTheListsToThatDrivesRoot) {
    Show();
    GoTo(roms);
    ClickFile("game.nes");
    OpenROM.Unidades.SetDrive(other.string());
    EXPECT_EQ(OpenROM.Directorios.Path(), other.string());
    EXPECT_EQ(OpenROM.Archivos.Names(), std::vector<std::string>{"other.nes"});
    EXPECT_EQ(OpenROM.Archivos.ListIndex(), -1);
    // Recorded names stay until the next click.
    EXPECT_EQ(ROM_FileName, "GAME.NES");

    OpenROM.Unidades.SetDrive("/");
    EXPECT_EQ(OpenROM.Directorios.Path(), "/");
}

TEST_F(BrowserTree, FolderNameWithALineBreakIsNotStored) {
    Ini_Write("General", "lastdir", roms.string());
    const fs::path odd = drive / "two\nlines";
    fs::create_directories(odd);
    Show();
    GoTo(odd);
    OpenROM.Boton_Abrir.Click();
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_EQ(Ini_Read("General", "Lastdir"), roms.string());
}

// What the Load ROM command does after the browser answers "SI": the file the
// user clicked is the one placed in memory, and a failure names it in upper case.
TEST_F(BrowserTree, TheLoaderOpensTheFileTheUserClicked) {
    // A PRG byte that tells this image from the others.
    {
        std::fstream f(roms / "game.nes", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(16);
        f.put(static_cast<char>(0xA9));
    }
    Show();
    GoTo(roms);
    ClickFile("game.nes");
    OpenROM.Boton_Abrir.Click();
    ASSERT_EQ(OpenROM.Tag, "SI");
    RomReady = 0;
    CPU_Memory[0x8000] = 0;
    Emu_LoadROM();
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_NE(RomReady, 0);
    EXPECT_EQ(CPU_Memory[0x8000], 0xA9);

    Show();
    ClickFile("Mixed.NeS");
    OpenROM.Boton_Abrir.Click();
    Emu_LoadROM();
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text, "Error Opening (MIXED.NES), please check this file!.");
    EXPECT_EQ(CPU_Memory[0x8000], 0xA9); // the previous cartridge stays
}

TEST_F(BrowserTree, NamesOutsideAsciiAreRecordedInUpperCaseToo) {
    const fs::path folder = drive / "Jogos de ação";
    fs::create_directories(folder);
    WriteImage(folder / "ruim_ação.nes", "nes", 1, 1, 0x00); // fails the signature check
    Show();
    GoTo(folder);
    ClickFile("ruim_ação.nes");
    EXPECT_EQ(ROM_FileName, "RUIM_AÇÃO.NES");
    EXPECT_EQ(ROM_Folder, Upper(drive) + "/JOGOS DE AÇÃO/");
    EXPECT_EQ(ROM_OpenPath, (folder / "ruim_ação.nes").string());

    OpenROM.Boton_Abrir.Click();
    Emu_LoadROM();
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text, "Error Opening (RUIM_AÇÃO.NES), please check this file!.");
}

} // namespace
