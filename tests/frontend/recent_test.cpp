// The "Recent ROMs" submenu of "&Main": order, limit, what a chosen entry
// does, a file that has gone, and the settings section that holds the list.
#include "frontend/recent.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "cartridge/ines.h"
#include "frontend_fixture.h"
#include "platform/listcontrols.h"

namespace {

class RecentTest : public FrontendTest {
  protected:
    // A cartridge that counts its runs in $21 from its reset vector: INC $21; JMP $8002.
    std::string WriteCartridge(const std::string& name) const {
        std::vector<uint8_t> image(16 + 16384 + 8192, 0);
        const uint8_t header[] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0};
        std::copy(std::begin(header), std::end(header), image.begin());
        const uint8_t code[] = {0xE6, 0x21, 0x4C, 0x02, 0x80};
        std::copy(std::begin(code), std::end(code), image.begin() + 16);
        image[16 + 0x10] = 0x40; // RTI at $8010
        const uint8_t vectors[] = {0x10, 0x80, 0x00, 0x80, 0x10, 0x80};
        std::copy(std::begin(vectors), std::end(vectors), image.begin() + 16 + 0x3FFA);
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        return path;
    }
    // Loads and starts a file as the command line does; the run is paused
    // after its first band.
    void Open(const std::string& path) {
        BandHook() = [](int) { Menu_Emu_Pause_Click(); };
        Emu_OpenFile(path);
        BandHook() = nullptr;
    }
    void Choose(int entry) {
        BandHook() = [](int) { Menu_Emu_Pause_Click(); };
        Emu.Menu_File_RecentFile[entry].Click();
        BandHook() = nullptr;
    }
    // The menu as shown: the visible entries' tips, in order.
    static std::vector<std::string> Shown() {
        std::vector<std::string> tips;
        for (const MenuEntry& e : Emu.Menu_File_RecentFile)
            if (e.Visible()) tips.push_back(e.Tip());
        return tips;
    }
};

TEST_F(RecentTest, MostRecentFirstNoRepeatsAtMostEight) {
    Emu_Load();
    EXPECT_FALSE(Emu.Menu_File_Recent.Enabled());
    EXPECT_TRUE(Shown().empty());
    std::vector<std::string> paths;
    for (int n = 0; n < 10; ++n)
        paths.push_back(WriteCartridge("game" + std::to_string(n) + ".nes"));
    for (const std::string& p : paths)
        Open(p);
    const std::vector<std::string> expected(paths.rbegin(), paths.rbegin() + 8);
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(RecentROMs_List(), expected);
    EXPECT_TRUE(Emu.Menu_File_Recent.Enabled());
    // Shown by file name, in the section of its own, one key per place.
    EXPECT_EQ(Emu.Menu_File_RecentFile[0].Caption(), "game9.nes");
    EXPECT_EQ(Emu.Menu_File_RecentFile[7].Caption(), "game2.nes");
    EXPECT_EQ(Ini_Read("Recent ROMs", "file1"), paths[9]);
    EXPECT_EQ(Ini_Read("Recent ROMs", "file8"), paths[2]);
    EXPECT_EQ(Ini_Read("Recent ROMs", "file9"), "");

    // Opened again, by any way in: to the top, not twice.
    Open(paths[5]);
    Open(dir + "/./game3.nes"); // the same file written another way
    const std::vector<std::string> after = {paths[3], paths[5], paths[9], paths[8],
                                            paths[7], paths[6], paths[4], paths[2]};
    EXPECT_EQ(Shown(), after);

    // And kept for the next start.
    for (MenuEntry& e : Emu.Menu_File_RecentFile)
        e.SetVisible(false);
    Emu_Load();
    EXPECT_EQ(Shown(), after);
}

TEST_F(RecentTest, AChosenEntryLoadsAndStartsAsTheCommandLineDoes) {
    Emu_Load();
    const std::string first = WriteCartridge("first.nes");
    const std::string second = WriteCartridge("second.nes");
    Open(first);
    Open(second);
    CPU_Memory[0x21] = 0;
    ROM_FileName.clear();
    Choose(1); // first.nes
    EXPECT_EQ(ROM_OpenPath, first);
    EXPECT_EQ(ROM_FileName, "FIRST.NES");
    EXPECT_EQ(CPU_Memory[0x21], 1); // ran from its reset vector
    EXPECT_EQ(Ini_Read("General", "lastdir"), dir);
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(Shown(), (std::vector<std::string>{first, second}));
}

TEST_F(RecentTest, AFileThatHasGoneShowsSorryAndLeavesTheList) {
    Emu_Load();
    const std::string kept = WriteCartridge("kept.nes");
    const std::string gone = WriteCartridge("gone.nes");
    Open(kept);
    Open(gone);
    std::filesystem::remove(gone);
    Open(kept); // kept is running: the failed load runs it on
    ASSERT_EQ(Shown(), (std::vector<std::string>{kept, gone}));
    CPU_Memory[0x21] = 5;

    Choose(1);
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text, "Error Opening (GONE.NES), please check this file!.");
    EXPECT_EQ(backend.messages[0].caption, "Sorry");
    EXPECT_EQ(backend.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(Shown(), std::vector<std::string>{kept});
    EXPECT_EQ(Ini_Read("Recent ROMs", "file2"), "");
    EXPECT_FALSE(Emu.Menu_File_RecentFile[1].Visible());
    // The cartridge in place goes on where it was.
    EXPECT_TRUE(RomReady);
    EXPECT_EQ(CPU_Memory[0x21], 5); // not reset: it counts only at its reset vector
    EXPECT_EQ(ROM_OpenPath, gone);
}

TEST_F(RecentTest, AFileThatIsNoLongerAnImageTheProgramRunsLeavesTheListToo) {
    Emu_Load();
    const std::string path = WriteCartridge("changed.nes");
    Open(path);
    std::vector<uint8_t> mapper1 = {'N', 'E', 'S', 0x1A, 1, 1, 0x10, 0};
    mapper1.resize(16 + 16384 + 8192);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(mapper1.data()),
               static_cast<std::streamsize>(mapper1.size()));
    Choose(0);
    ASSERT_FALSE(backend.messages.empty());
    EXPECT_EQ(backend.messages[0].caption, "Not yet...");
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(Emu.Menu_File_Recent.Enabled());
}

TEST_F(RecentTest, TheBrowserAddsTheFileItOpened) {
    Emu_Load();
    const std::string path = WriteCartridge("browsed.nes");
    backend.onModal = [&](Window& w) {
        ROM_Folder = UpperCase(dir) + "/";
        ROM_FileName = "BROWSED.NES";
        ROM_OpenPath = path;
        OpenROM.Tag = "SI";
        w.Visible = false;
    };
    BandHook() = [](int) { Menu_Emu_Pause_Click(); };
    Menu_File_Open_Click();
    EXPECT_EQ(Shown(), std::vector<std::string>{path});
    // Cancelled: nothing changes.
    backend.onModal = [](Window& w) {
        OpenROM.Tag = "NO";
        w.Visible = false;
    };
    Menu_File_Open_Click();
    EXPECT_EQ(Shown(), std::vector<std::string>{path});
}

TEST_F(RecentTest, StartUpReadsTheSectionAsItIs) {
    // Gaps and repeats left by a hand edit are skipped; an ampersand in a
    // name is shown, not taken for an access letter.
    WriteSettings("[recent roms]\nFILE1=/roms/Tom & Jerry.nes\nfile2=\nfile3=/roms/b.nes\n"
                  "file4=/roms/Tom & Jerry.nes\nfile5=/other/b.nes\nfile9=/roms/ninth.nes\n");
    Emu_Load();
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"/roms/Tom & Jerry.nes", "/roms/b.nes", "/other/b.nes"}));
    EXPECT_EQ(Emu.Menu_File_RecentFile[0].Caption(), "Tom && Jerry.nes");
    EXPECT_EQ(Emu.Menu_File_RecentFile[2].Caption(), "b.nes");
    EXPECT_TRUE(Emu.Menu_File_Recent.Enabled());
}

TEST_F(RecentTest, NothingOpenedNothingWritten) {
    // A start writes nothing; a failed load only the designed "lastdir".
    Emu_Load();
    EXPECT_FALSE(std::filesystem::exists(dir + "/quillaro.ini"));
    Emu_OpenFile(dir + "/missing.nes");
    EXPECT_EQ(ReadSettings(), "[General]\nlastdir=" + dir + "\n");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(RecentTest, ANameThatCannotBeStoredIsLoadedButNotListed) {
    Emu_Load();
    const std::string odd = WriteCartridge("two\nlines.nes");
    Open(odd);
    EXPECT_TRUE(RomReady);
    EXPECT_TRUE(Shown().empty());
    // The others stay.
    const std::string plain = WriteCartridge("plain.nes");
    Open(plain);
    Open(odd);
    EXPECT_EQ(Shown(), std::vector<std::string>{plain});
}

} // namespace
