// Settings files as people and accidents leave them, the start-up and the ROM
// browser reading them, where the file goes when the program's folder cannot
// take it, and writes that the system refuses part-way.
#include <signal.h>
#include <sys/resource.h>

#include <optional>
#include <random>
#include <string>

#include "session_fixture.h"
#include "settings/palette.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

bool NeverWritable(const std::string&) {
    return false;
}

std::string Junk(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

struct StartUp {
    const char* what;
    std::string file;
    int16_t frameSkip;
    bool mask, doubleBuffer;
    const char* paletteLabel; // " wpal" when no palette command ran
};

TEST_F(Session, StartUpReadsOddSettingsFiles) {
    const std::string longDigits(100, '7');
    const std::string longFolder = "/" + std::string(9999, 'd');
    const StartUp rows[] = {
        {"byte-order mark and CR LF",
         "\xEF\xBB\xBF[General]\r\nFrameskip=4\r\n[Video]\r\nmasks=on\r\ndoubleb=1\r\n", 4, true,
         true, " wpal"},
        {"[unclosed section", "[General\nFrameskip=3\n[Video\nmasks=on\n", 3, true, false, " wpal"},
        {"lines without =", "[General]\nFrameskip\n3\n[Video]\nmasks on\nmasks=on\n", 0, true,
         false, " wpal"},
        {"100-character value", "[General]\nFrameskip=" + longDigits + "\n", 0, false, false,
         " wpal"},
        {"10,000-character value", "[General]\nlastdir=" + longFolder + "\nFrameskip=2\n", 2, false,
         false, " wpal"},
        {"binary junk", Junk(4096, 1), 0, false, false, " wpal"},
        {"junk with NUL bytes around a good line", Junk(200, 2) + "\n[Video]\nmasks=on\n\0\0", 0,
         true, false, " wpal"},
        {"a value padded with blanks", "[Video]\nmasks=on \ndoubleb= 1\n", 0, false, true, " wpal"},
    };
    for (const StartUp& r : rows) {
        SCOPED_TRACE(r.what);
        std::ofstream(Ini_Path(), std::ios::binary | std::ios::trunc) << r.file;
        backend.messages.clear();
        Emu.lblpal.SetCaption(" wpal");
        Emu_Load();
        EXPECT_TRUE(backend.messages.empty());
        EXPECT_EQ(FrameSkip, r.frameSkip);
        EXPECT_EQ(Emu.lblfrmskp.Caption(), std::to_string(r.frameSkip));
        EXPECT_EQ(UseMask != 0, r.mask);
        EXPECT_EQ(DoubleBuffer != 0, r.doubleBuffer);
        EXPECT_EQ(Emu.lblpal.Caption(), r.paletteLabel);
        EXPECT_TRUE(Emu.imgstop.Visible());

        // A write from a command keeps every other value.
        const std::string lastdir = Ini_Read("General", "Lastdir");
        const std::string masks = Ini_Read("Video", "masks");
        const std::string doubleb = Ini_Read("Video", "doubleb");
        Emu_KeyPress('+');
        EXPECT_EQ(Ini_Read("General", "frameskip"), std::to_string(r.frameSkip + 1));
        EXPECT_EQ(Ini_Read("General", "Lastdir"), lastdir);
        EXPECT_EQ(Ini_Read("Video", "masks"), masks);
        EXPECT_EQ(Ini_Read("Video", "doubleb"), doubleb);
    }
}

// The browser's first showing follows "Lastdir" wherever it points.
TEST_F(Session, BrowserOpensWhateverTheLastFolderSays) {
    const std::string rows[] = {
        "/" + std::string(9999, 'd'),             // longer than any path
        std::string("/tmp/\xFF\xFE\x01junk", 10), // no such folder
        (roms / "small.nes").string(),            // a file, not a folder
        roms.string() + "/../roms/./",            // a folder, spelt oddly
        "",
    };
    Write("small.nes", SmallCartridge());
    for (const std::string& last : rows) {
        SCOPED_TRACE(last.substr(0, 60));
        std::ofstream(Ini_Path(), std::ios::binary | std::ios::trunc)
            << "[General]\nlastdir=" << last << "\n";
        OpenROM.Created = false;
        backend.Show(OpenROM);
        EXPECT_FALSE(OpenROM.Directorios.Path().empty());
        EXPECT_TRUE(fs::is_directory(OpenROM.Directorios.Path()));
        EXPECT_TRUE(backend.messages.empty());
        backend.Hide(OpenROM);
    }
}

// A fault the settings fuzzer found: the last line had no line end and its
// value ended in a CR. Adding a line after it turned that CR into half of a
// CR LF, so a write of one key changed another key's value.
TEST_F(Session, WriteAfterALastLineEndingInCR) {
    struct Row {
        const char* what;
        std::string before;
        const char *section, *key; // written with "1"
        std::string after;
        const char* otherKey; // in "Video", keeps its value with the CR
        std::string otherValue;
    };
    const Row rows[] = {
        {"new section after it", "[Gip=3\n[Video]\npalette=lcd1=la[mmVd=\r", "General", "frameskip",
         "[Gip=3\n[Video]\npalette=lcd1=la[mmVd=\r\r\n[General]\nframeskip=1\n", "palette",
         "lcd1=la[mmVd=\r"},
        {"new key after it", "[Video]\r\nmasks=on\r", "Video", "doubleb",
         "[Video]\r\nmasks=on\r\r\ndoubleb=1", "masks", "on\r"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::ofstream(Ini_Path(), std::ios::binary | std::ios::trunc) << r.before;
        Ini_Write(r.section, r.key, "1");
        EXPECT_EQ(SettingsText(), r.after);
        EXPECT_EQ(Ini_Read(r.section, r.key), "1");
        EXPECT_EQ(Ini_Read("Video", r.otherKey), r.otherValue);
    }
}

// Where the settings file goes when the program's folder cannot take it.
TEST_F(Session, SettingsFolderOfAnInstalledProgram) {
    const std::string home = (root / "home").string();
    const std::string xdg = (root / "xdg").string();
    struct Row {
        const char* what;
        bool writable;
        std::optional<std::string> xdgConfig, home;
        std::string expected;
    };
    const Row rows[] = {
        {"writable folder", true, xdg, home, (prog / "quillaro.ini").string()},
        {"XDG_CONFIG_HOME", false, xdg, home, xdg + "/quillaro/quillaro.ini"},
        {"XDG_CONFIG_HOME relative", false, "rel/config", home,
         home + "/.config/quillaro/quillaro.ini"},
        {"XDG_CONFIG_HOME empty", false, "", home, home + "/.config/quillaro/quillaro.ini"},
        {"XDG_CONFIG_HOME unset", false, std::nullopt, home,
         home + "/.config/quillaro/quillaro.ini"},
    };
    const IniFolderCheck saved = Ini_FolderWritable;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScopedEnv x("XDG_CONFIG_HOME", r.xdgConfig);
        ScopedEnv h("HOME", r.home);
        if (!r.writable) Ini_FolderWritable = NeverWritable;
        EXPECT_EQ(Ini_Path(), r.expected);
        // The first write creates the folders, for the user only.
        Ini_Write("General", "Frameskip", "7");
        EXPECT_EQ(Ini_Read("General", "frameskip"), "7");
        const fs::path folder = fs::path(r.expected).parent_path();
        EXPECT_TRUE(fs::is_regular_file(r.expected));
        if (!r.writable) {
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
            EXPECT_FALSE(fs::exists(prog / "quillaro.ini"));
        }
        fs::remove_all(root / "xdg");
        fs::remove_all(root / "home");
        fs::remove(prog / "quillaro.ini");
        Ini_FolderWritable = saved;
    }
}

// With no home folder in the environment, the user's entry in the password
// database supplies it.
TEST_F(Session, SettingsFolderWithoutHome) {
    ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv h("HOME", std::nullopt);
    const IniFolderCheck saved = Ini_FolderWritable;
    Ini_FolderWritable = NeverWritable;
    const std::string path = Ini_Path();
    Ini_FolderWritable = saved;
    EXPECT_EQ(path.substr(0, 1), "/");
    EXPECT_NE(path.find("/.config/quillaro/quillaro.ini"), std::string::npos) << path;
}

// The whole start-up and a command of an installed program: the options
// written land in the user's folder and the next start reads them.
TEST_F(Session, InstalledProgramKeepsItsOptions) {
    ScopedEnv x("XDG_CONFIG_HOME", (root / "xdg").string());
    const IniFolderCheck saved = Ini_FolderWritable;
    Ini_FolderWritable = NeverWritable;
    Emu_Load();
    Emu_KeyPress('+');
    Emu_KeyPress('+');
    menu_pal_Click(2);
    FrameSkip = 0;
    Emu_Load();
    Ini_FolderWritable = saved;
    EXPECT_EQ(FrameSkip, 2);
    EXPECT_TRUE(Emu.menu_pal2.Checked());
    EXPECT_TRUE(fs::is_regular_file(root / "xdg/quillaro/quillaro.ini"));
    EXPECT_FALSE(fs::exists(prog / "quillaro.ini"));
    EXPECT_TRUE(backend.messages.empty());
}

// A program folder without write permission, decided by the real check;
// root writes anywhere, so this needs another user.
TEST_F(Session, ReadOnlyProgramFolder) {
    ScopedEnv x("XDG_CONFIG_HOME", (root / "xdg").string());
    fs::permissions(prog, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(prog.c_str(), W_OK) == 0) GTEST_SKIP() << "this user can write to any folder";
    EXPECT_EQ(Ini_Path(), (root / "xdg/quillaro/quillaro.ini").string());
    Ini_Write("General", "Frameskip", "5");
    EXPECT_EQ(Ini_Read("General", "frameskip"), "5");
}

// A write the system refuses part-way, as on a full disk (here the file-size
// limit, which fails the same write calls): the old file stays byte for byte
// and no temporary file is left beside it.
TEST_F(Session, SettingsWriteRefusedPartWay) {
    const std::string old =
        "[General]\nlastdir=" + std::string(300, 'p') + "\nFrameskip=3\n[Video]\nmasks=on\n";
    std::ofstream(Ini_Path(), std::ios::binary) << old;

    struct sigaction ignore {
    }, savedAction{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &savedAction);
    rlimit savedLimit{};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    rlimit small = savedLimit;
    small.rlim_cur = 200; // smaller than the new text
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Ini_Write("General", "Frameskip", "4");
    Ini_Write("Video", "palette", "lcd");
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    sigaction(SIGXFSZ, &savedAction, nullptr);

    EXPECT_EQ(SettingsText(), old);
    EXPECT_EQ(Ini_Read("General", "frameskip"), "3");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(prog))
        ++files;
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
    EXPECT_TRUE(backend.messages.empty());

    // Once the space is back the same write goes through.
    Ini_Write("General", "Frameskip", "4");
    EXPECT_EQ(Ini_Read("General", "frameskip"), "4");
}

} // namespace
