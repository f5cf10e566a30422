// Settings files as people and accidents leave them, the start-up and the ROM
// browser reading them, where the file goes when the program's folder cannot
// take it, and writes that the system refuses part-way.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "frontend/video/palette.h"
#include "session_fixture.h"
#include "tests/common/scoped_env.h"

namespace {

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
    std::ofstream(prog / "quillaro.ini") << "[General]\nFrameskip=7\n[Video]\nmasks=on\n";
    fs::permissions(prog, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(prog.c_str(), W_OK) == 0) GTEST_SKIP() << "this user can write to any folder";
    EXPECT_EQ(Ini_Path(), (root / "xdg/quillaro/quillaro.ini").string());
    EXPECT_EQ(Ini_Read("General", "frameskip"), "7");
    Ini_Write("General", "Frameskip", "5");
    EXPECT_EQ(Ini_Read("General", "frameskip"), "5");
    EXPECT_EQ(Ini_Read("Video", "masks"), "on");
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
    EXPECT_EQ(FolderNames(prog), std::vector<std::string>{"quillaro.ini"})
        << "a temporary file was left behind";
    EXPECT_TRUE(backend.messages.empty());

    // Once the space is back the same write goes through.
    Ini_Write("General", "Frameskip", "4");
    EXPECT_EQ(Ini_Read("General", "frameskip"), "4");
}

} // namespace

namespace {

bool WriteWithoutSync(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Runs `child` in a forked copy of this process and returns its exit status
// (-1 when it did not exit). The copy ends with _exit, never returning into
// the test framework.
int InChild(const std::function<int()>& child) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = child();
        } catch (...) {
        }
        std::fflush(nullptr);
        _exit(status);
    }
    int raw = 0;
    if (pid < 0 || waitpid(pid, &raw, 0) != pid) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

constexpr size_t kLimit = 16 * 1024 * 1024;

// A file of exactly `size` bytes: the entries first, then line feeds.
std::string FileOfSize(size_t size, const std::string& entries) {
    std::string text = entries;
    text.resize(size, '\n');
    return text;
}

} // namespace

// The size limit: a file of exactly 16 MiB reads, one byte more is refused
// with the message, and no write makes a file the next start would refuse.
TEST_F(Session, SettingsSizeLimit) {
    struct Row {
        const char* what;
        size_t size;
        bool readable;
    };
    const Row rows[] = {
        {"exactly 16 MiB", kLimit, true},
        {"one byte over", kLimit + 1, false},
    };
    const std::string entries = "[General]\nFrameskip=9\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string before = FileOfSize(r.size, entries);
        std::ofstream(Ini_Path(), std::ios::binary | std::ios::trunc) << before;
        backend.messages.clear();
        bool ended = false;
        try {
            Emu_Load();
        } catch (const ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, !r.readable);
        if (!r.readable) {
            ASSERT_EQ(backend.messages.size(), 1u);
            EXPECT_EQ(backend.messages[0].text, "Errr in INI File");
            continue;
        }
        EXPECT_TRUE(backend.messages.empty());
        EXPECT_EQ(FrameSkip, 9);
        // "+" makes "9" "10", one byte more than a read accepts, and so does
        // any new key: the file stays as it was and the next start reads it.
        Emu_KeyPress('+');
        Ini_Write("Video", "palette", "lcd");
        EXPECT_TRUE(SettingsText() == before) << "a write past the limit changed the file";
        EXPECT_EQ(FolderNames(prog), std::vector<std::string>{"quillaro.ini"});
        FrameSkip = 0;
        Emu_Load();
        EXPECT_EQ(FrameSkip, 9);
        EXPECT_TRUE(backend.messages.empty());
        // A write that keeps the size goes through.
        Emu_KeyPress('-');
        EXPECT_EQ(Ini_Read("General", "frameskip"), "8");
        EXPECT_EQ(SettingsText().size(), kLimit);
    }
}

// An installed program whose user has no settings file yet reads the file
// beside the program; when that one cannot be read, the start ends on
// "Errr in INI File" with status 1, as for the user's own file, instead of
// starting silently on the defaults.
TEST_F(Session, FileBesideAnInstalledProgramThatCannotBeRead) {
    ScopedEnv x("XDG_CONFIG_HOME", (root / "xdg").string());
    const IniFolderCheck saved = Ini_FolderWritable;
    Ini_FolderWritable = NeverWritable;
    const fs::path beside = prog / "quillaro.ini";
    struct Row {
        const char* what;
        std::function<bool()> make; // false: the row cannot be set up here
        bool asOtherUser = false;   // root, who reads any file, runs it as nobody
    };
    const Row rows[] = {
        {"a folder",
         [&] {
             fs::create_directory(beside);
             return true;
         }},
        {"one byte over 16 MiB",
         [&] {
             std::ofstream(beside, std::ios::binary) << FileOfSize(kLimit + 1, "[General]\n");
             return true;
         }},
        {"no read permission",
         [&] {
             std::ofstream(beside) << "[General]\nFrameskip=4\n";
             fs::permissions(beside, fs::perms::none);
             return geteuid() == 0 || access(beside.c_str(), R_OK) != 0;
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(beside);
        if (!r.make()) {
            std::cout << "  (" << r.what << ": skipped, this user reads any file)\n";
            continue;
        }
        ASSERT_FALSE(fs::exists(root / "xdg/quillaro/quillaro.ini"));
        // In a copy of this process whose end is the real one: status 1
        // after the message, 3 after another message, 0 for a start.
        const int status = InChild([this, &r] {
            if (r.asOtherUser && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return 4;
            backend.endHook = [this] {
                if (backend.messages.size() != 1 || backend.messages[0].text != "Errr in INI File")
                    std::_Exit(3);
            };
            Emu_Load();
            return 0;
        });
        EXPECT_EQ(status, 1) << "0: started on the defaults";
    }
    fs::remove_all(beside);
    Ini_FolderWritable = saved;
}

// A start-up on the largest file a read accepts, made of line feeds only,
// takes memory of the order of the file, not of a record per line.
TEST_F(Session, LargestSettingsFileKeepsMemorySmall) {
    std::ofstream(Ini_Path(), std::ios::binary) << FileOfSize(kLimit, "[Video]\nmasks=on\n");
    // Measured as the growth of the peak in a fresh copy of this process, so
    // that the test program's own size (or a memory checker's) does not count.
    const int status = InChild([] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long before = usage.ru_maxrss;
        Emu_Load();
        Emu_KeyPress('+');
        getrusage(RUSAGE_SELF, &usage);
        const long grownMiB = (usage.ru_maxrss - before) / 1024;
        std::printf("peak resident memory grew by %ld MiB\n", grownMiB);
        // About 60 MiB in a plain build (the text, once read and once
        // rewritten); a memory checker holding freed blocks back adds some.
        // A record per line took over a gigabyte.
        return UseMask && grownMiB < 400 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// The default writer syncs what it wrote, and says so when the sync fails
// (a pipe cannot be synced); the old file then stays byte for byte.
TEST_F(Session, SettingsWriterReportsAFailedSync) {
    const IniFileWriter defaultWriter = Ini_FileWriter;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(defaultWriter(pipeFds[1], "x=1\n", 4));
    const int file = open((prog / "synced").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(defaultWriter(file, "x=1\n", 4));
    close(file);
    fs::remove(prog / "synced");

    const std::string old = "[General]\nFrameskip=3\n";
    std::ofstream(Ini_Path(), std::ios::binary) << old;
    static int syncTarget = -1;
    static IniFileWriter inner = nullptr;
    syncTarget = pipeFds[1];
    inner = defaultWriter;
    // The temporary file gets the whole text; the default writer's result on
    // the pipe stands for the sync of that file failing.
    Ini_FileWriter = [](int fd, const char* data, size_t size) {
        return WriteWithoutSync(fd, data, size) && inner(syncTarget, data, size);
    };
    Ini_Write("General", "Frameskip", "4");
    Ini_FileWriter = defaultWriter;
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(SettingsText(), old);
    EXPECT_EQ(FolderNames(prog), std::vector<std::string>{"quillaro.ini"});
}

// A new settings file takes the user's umask; an existing one keeps its mode.
TEST_F(Session, NewSettingsFileFollowsTheUmask) {
    struct Row {
        mode_t umask;
        fs::perms expected;
    };
    using P = fs::perms;
    const Row rows[] = {
        {077, P::owner_read | P::owner_write},
        {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
        {002, P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.umask);
        fs::remove(Ini_Path());
        const mode_t saved = umask(r.umask);
        Ini_Write("General", "Frameskip", "1");
        EXPECT_EQ(fs::status(Ini_Path()).permissions() & P::all, r.expected);
        chmod(Ini_Path().c_str(), 0640);
        Ini_Write("General", "Frameskip", "2");
        umask(saved);
        EXPECT_EQ(fs::status(Ini_Path()).permissions() & P::all,
                  P::owner_read | P::owner_write | P::group_read);
        EXPECT_EQ(Ini_Read("General", "frameskip"), "2");
    }
}

// Two copies of the program sharing one settings file, each writing its own
// key over and over, starting together: neither ever loses a write of its
// own to the other's (each reads back what it wrote), nor its last value.
TEST_F(Session, TwoCopiesKeepEachOthersWrites) {
    const IniFileWriter saved = Ini_FileWriter;
    Ini_FileWriter = WriteWithoutSync; // durability is not what is tested here
    constexpr int kWrites = 1000;
    std::ofstream(Ini_Path(), std::ios::binary) << "[General]\nlastdir=/roms/\n";
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> copies;
    for (const char* key : {"first", "second"}) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1); // both start when the pipe closes
            int lost = 0;
            for (int i = 1; i <= kWrites; ++i) {
                Ini_Write("Copies", key, std::to_string(i));
                lost += Ini_Read("Copies", key) != std::to_string(i);
            }
            _exit(lost == 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        copies.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : copies) {
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        EXPECT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0) << "a copy lost a write of its own";
    }
    Ini_FileWriter = saved;
    EXPECT_EQ(Ini_Read("Copies", "first"), std::to_string(kWrites));
    EXPECT_EQ(Ini_Read("Copies", "second"), std::to_string(kWrites));
    EXPECT_EQ(Ini_Read("General", "lastdir"), "/roms/");
    EXPECT_EQ(FolderNames(prog), std::vector<std::string>{"quillaro.ini"});
}

// A copy killed in the middle of a write: the next write does not wait for
// it, and the temporary file it left goes at the next write or start, while a
// temporary file of a copy still writing, and the user's own files, stay.
TEST_F(Session, CopyKilledDuringAWrite) {
    const std::string old = "[General]\nFrameskip=3\n";
    std::ofstream(Ini_Path(), std::ios::binary) << old;
    // The user's own files with names near the temporary ones.
    std::ofstream(prog / "quillaro.ini.backup") << "mine";
    std::ofstream(prog / "quillaro.ini.partial-mine") << "mine";
    const std::vector<std::string> usersFiles = {"quillaro.ini", "quillaro.ini.backup",
                                                 "quillaro.ini.partial-mine"};

    const auto killedWriter = [](int fd, const char* data, size_t size) {
        (void)!write(fd, data, size / 2);
        raise(SIGKILL);
        return false;
    };
    const auto killMidWrite = [&] {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            Ini_FileWriter = killedWriter;
            Ini_Write("General", "Frameskip", "9");
            _exit(0);
        }
        int raw = 0;
        waitpid(pid, &raw, 0);
        EXPECT_TRUE(WIFSIGNALED(raw));
    };

    // The next write cleans up.
    killMidWrite();
    EXPECT_EQ(SettingsText(), old);
    EXPECT_GT(FolderNames(prog).size(), usersFiles.size()) << "the killed copy left nothing";
    Ini_Write("General", "Frameskip", "4");
    EXPECT_EQ(Ini_Read("General", "frameskip"), "4");
    EXPECT_EQ(FolderNames(prog), usersFiles);

    // So does the next start.
    killMidWrite();
    EXPECT_EQ(InChild([] {
                  Emu_Load();
                  return 0;
              }),
              0);
    EXPECT_EQ(FolderNames(prog), usersFiles);

    // A copy in the middle of its write keeps its temporary file while
    // another starts, and finishes its write afterwards.
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    static int goFd = -1, readyFd = -1;
    goFd = go[0];
    readyFd = ready[1];
    std::fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        Ini_FileWriter = [](int fd, const char* data, size_t size) {
            (void)!write(readyFd, "r", 1);
            char c;
            (void)!read(goFd, &c, 1);
            return WriteWithoutSync(fd, data, size);
        };
        Ini_Write("General", "Frameskip", "5");
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const std::vector<std::string> during = FolderNames(prog);
    EXPECT_EQ(during.size(), usersFiles.size() + 1);
    EXPECT_EQ(InChild([] {
                  Emu_Load();
                  return 0;
              }),
              0);
    EXPECT_EQ(FolderNames(prog), during);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int raw = 0;
    waitpid(writer, &raw, 0);
    for (int fd : {go[0], go[1], ready[0], ready[1]})
        close(fd);
    EXPECT_EQ(Ini_Read("General", "frameskip"), "5");
    EXPECT_EQ(FolderNames(prog), usersFiles);
}

// The clean-up of killed writes removes only regular files of that name:
// a link (even to a file of ours), a named pipe or a folder that happens to
// carry the name of a temporary file stays, at a write as at a start.
TEST_F(Session, CleanUpLeavesWhatIsNoTemporaryFile) {
    std::ofstream(Ini_Path(), std::ios::binary) << "[General]\nFrameskip=3\n";
    std::ofstream(prog / "target") << "a link's target";
    fs::create_symlink("target", prog / "quillaro.ini.partial-Link12");
    fs::create_symlink("nowhere", prog / "quillaro.ini.partial-Dangle");
    ASSERT_EQ(mkfifo((prog / "quillaro.ini.partial-Pipe12").c_str(), 0600), 0);
    fs::create_directory(prog / "quillaro.ini.partial-Dir123");
    const std::vector<std::string> stays = FolderNames(prog);
    for (const char* when : {"a write", "a start"}) {
        SCOPED_TRACE(when);
        // A real leftover beside them, to show the clean-up ran.
        std::ofstream(prog / "quillaro.ini.partial-Old123") << "killed";
        if (std::string(when) == "a write")
            Ini_Write("General", "Frameskip", "4");
        else
            Ini_RemoveLeftovers();
        EXPECT_EQ(FolderNames(prog), stays);
        EXPECT_EQ(FileText(prog / "target"), "a link's target");
        EXPECT_TRUE(fs::is_fifo(prog / "quillaro.ini.partial-Pipe12"));
    }
    EXPECT_EQ(Ini_Read("General", "frameskip"), "4");
}

// An installed program whose folder holds a settings file (a read-only copy
// set up with Frameskip=7): read while the user has none, the start of the
// user's file at the first write, and never read again after that.
TEST_F(Session, SettingsFileBesideAReadOnlyProgram) {
    ScopedEnv x("XDG_CONFIG_HOME", (root / "xdg").string());
    const IniFolderCheck saved = Ini_FolderWritable;
    Ini_FolderWritable = NeverWritable;
    const fs::path beside = prog / "quillaro.ini";
    const fs::path users = root / "xdg/quillaro/quillaro.ini";
    const std::string besideText =
        "[General]\nlastdir=/shipped/roms/\nFrameskip=7\n[Video]\nmasks=on\n";
    std::ofstream(beside, std::ios::binary) << besideText;

    Emu_Load();
    EXPECT_EQ(FrameSkip, 7);
    EXPECT_TRUE(UseMask);
    EXPECT_FALSE(fs::exists(users));

    Emu_KeyPress('+');
    EXPECT_EQ(FileText(users),
              "[General]\nlastdir=/shipped/roms/\nFrameskip=8\n[Video]\nmasks=on\n");
    EXPECT_EQ(FileText(beside), besideText);

    // From now on the user's file is the one.
    std::ofstream(beside, std::ios::binary | std::ios::trunc) << "[General]\nFrameskip=3\n";
    FrameSkip = 0;
    Emu_Load();
    EXPECT_EQ(FrameSkip, 8);
    EXPECT_EQ(Ini_Read("General", "Lastdir"), "/shipped/roms/");
    EXPECT_TRUE(backend.messages.empty());

    // A file beside the program that cannot be read is not silently dropped
    // from the user's first file: the write is not made.
    fs::remove(users);
    fs::remove(beside);
    fs::create_directory(beside);
    Ini_Write("General", "Frameskip", "2");
    EXPECT_FALSE(fs::exists(users));
    Ini_FolderWritable = saved;
}

// A user's settings folder that cannot be entered: the program starts on the
// file beside it, or on its defaults when there is none, and says once which
// it starts on; writes are dropped. A settings file that exists and cannot be
// read still ends the program on its message.
TEST_F(Session, SettingsFolderThatCannotBeEntered) {
    struct Row {
        const char* what;
        std::function<bool(const fs::path& xdg)> make; // false: skip the row
        bool ends;
        bool besideFile = false; // a quillaro.ini with Frameskip=4 beside the program
    };
    const Row rows[] = {
        {"a link to itself",
         [](const fs::path& xdg) {
             fs::create_symlink(xdg.filename(), xdg);
             return true;
         },
         false},
        {"no search permission",
         [](const fs::path& xdg) {
             fs::create_directories(xdg / "quillaro");
             std::ofstream(xdg / "quillaro/quillaro.ini") << "[General]\nFrameskip=3\n";
             fs::permissions(xdg, fs::perms::owner_read | fs::perms::owner_write);
             return access((xdg / "quillaro").c_str(), X_OK) != 0;
         },
         false},
        {"a link to itself, a file beside the program",
         [](const fs::path& xdg) {
             fs::create_symlink(xdg.filename(), xdg);
             return true;
         },
         false, true},
        {"a settings file that is a folder",
         [](const fs::path& xdg) {
             fs::create_directories(xdg / "quillaro/quillaro.ini");
             return true;
         },
         true},
    };
    const IniFolderCheck saved = Ini_FolderWritable;
    Ini_FolderWritable = NeverWritable;
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path xdg = root / ("xdg" + std::to_string(i++));
        ScopedEnv x("XDG_CONFIG_HOME", xdg.string());
        const fs::path beside = prog / "quillaro.ini";
        fs::remove(beside);
        if (r.besideFile) std::ofstream(beside) << "[General]\nFrameskip=4\n";
        if (!r.make(xdg)) {
            std::cout << "  (" << r.what << ": skipped, this user enters any folder)\n";
            continue;
        }
        backend.messages.clear();
        FrameSkip = 5;
        ::testing::internal::CaptureStderr();
        bool ended = false;
        try {
            Emu_Load();
            Emu_KeyPress('+');
            Emu_KeyPress('+');
        } catch (const ProgramEnded&) {
            ended = true;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ended, r.ends);
        if (r.ends) {
            ASSERT_EQ(backend.messages.size(), 1u);
            EXPECT_EQ(backend.messages[0].text, "Errr in INI File");
            continue;
        }
        EXPECT_TRUE(backend.messages.empty());
        EXPECT_EQ(FrameSkip, r.besideFile ? 6 : 2) << "what it starts on, then two presses";
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("settings folder"), std::string::npos) << said;
        const std::string startsOn = r.besideFile ? "starting on the settings in " + beside.string()
                                                  : std::string("starting on the defaults");
        EXPECT_NE(said.find(startsOn + ","), std::string::npos) << said;
        EXPECT_EQ(Ini_Read("General", "frameskip"), r.besideFile ? "4" : "");
        std::error_code ec;
        fs::permissions(xdg, fs::perms::owner_all, ec);
    }
    Ini_FolderWritable = saved;
}
