// Every file either program writes goes through one writer with one policy.
// This table runs each writer (the settings file, a screenshot, the runner's
// --png and --save-state, the desktop's Save State) against each hostile
// thing at its target, and checks what the policy promises: a file that may
// not be written stays as it was, a device or pipe is written in place and
// stays one, a link stays a link, a replaced file keeps its mode, no folder
// is made for a runner's target, the desktop's own folders are made 0700,
// and leftovers of killed writers go while a live writer's stay.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "cartridge/mapping.h"
#include "folder_files.h"
#include "frontend/loadrom.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/screenshot.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "ppu/screen.h"
#include "settings/ini.h"
#include "tests/common/process.h"
#include "tests/common/scoped_env.h"
#include "tests/common/scratch_folder.h"
#include "tools/runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kRunner = QUILLARO_RUN;
const std::string kRom = QUILLARO_ROM_DIR "/demo.nes";
constexpr std::time_t kShotTime = 1798212612; // 2026-12-25 15:30:12 UTC
constexpr uid_t kOtherUser = 65534;           // nobody, on Debian
constexpr gid_t kOtherGroup = 65534;

// Where a row's device nodes go (a folder of the test's own).
std::string nodes;

bool NeverWritable(const std::string&) {
    return false;
}

// What a writer did, as its user sees it.
struct Outcome {
    bool written = false;
    std::string said; // the runner's output, the box's text, the reason
};

// A writer: where its folders start (`base`), the file it will write there,
// and the write itself. `path` is what a runner is given; the desktop's
// writers name their own file, which the target is.
struct Writer {
    const char* name;
    bool runner;      // a runner's target: given by the user, no folder made
    bool keepsOthers; // a screenshot never replaces: it takes the next number
    std::function<std::string(const std::string& base)> target;
    std::function<Outcome(const std::string& path)> write;
};

// What the row's hostile thing must look like afterwards, and whether the
// write must have been made.
enum class Expect {
    Refused,     // not written; the thing stays exactly as it was
    Replaced,    // written whole at the target
    InPlace,     // written into the device or pipe, which stays one
    ElsewhereOk, // the screenshot: the thing stays, the picture takes "-2"
};

class WritersTest : public ::testing::TestWithParam<std::tuple<int, int>> {
  protected:
    void SetUp() override {
        umask(022);
        base = scratch.Path() + "/base";
        nodes = scratch.Path() + "/nodes";
        Run_Backend().folder = scratch.Path() + "/prog";
        fs::create_directories(Run_Backend().folder);
        SetBackend(&Run_Backend());
        Run_Backend().messages.clear();
        savedFolderCheck = Ini_FolderWritable;
        Ini_FolderWritable = NeverWritable;
        Screenshot_SetClock([] { return kShotTime; });
    }
    void TearDown() override {
        Ini_FolderWritable = savedFolderCheck;
        Screenshot_SetPicturesFolder(nullptr);
        Screenshot_SetClock(nullptr);
        SetBackend(nullptr);
    }

    ScratchFolder scratch{"writers"};
    ScopedEnv config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};
    std::string base;
    IniFolderCheck savedFolderCheck = nullptr;
};

Outcome RunRunner(const std::string& option, const std::string& path) {
    const ProcessResult r = RunProcess(ShellQuoted(kRunner) + " --frames 2 " + option + " " +
                                       ShellQuoted(path) + " " + ShellQuoted(kRom));
    return {r.status == 0, r.output};
}

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"SettingsSave", false, false,
         [](const std::string& b) {
             setenv("XDG_CONFIG_HOME", b.c_str(), 1);
             return b + "/quillaro/quillaro.ini";
         },
         [](const std::string& path) {
             Ini_Write("General", "Frameskip", "5");
             // A settings write says nothing: what it did is in the file.
             Outcome o;
             o.written = fs::is_regular_file(path) &&
                         FileText(path).find("Frameskip=5") != std::string::npos;
             return o;
         }},
        {"Screenshot", false, true,
         [](const std::string& b) {
             Screenshot_SetPicturesFolder([b] { return b; });
             ROM_LoadedName = "DEMO.NES";
             return b + "/Quillaro/" + Screenshot_FileName("DEMO.NES", kShotTime);
         },
         [](const std::string&) {
             const ScreenshotResult shot = Screenshot_Save(Pant[0]);
             return Outcome{shot.saved, shot.path + ": " + shot.reason};
         }},
        {"RunnerPng", true, false, [](const std::string& b) { return b + "/shot.png"; },
         [](const std::string& path) { return RunRunner("--png", path); }},
        {"RunnerSaveState", true, false, [](const std::string& b) { return b + "/s.state"; },
         [](const std::string& path) { return RunRunner("--save-state", path); }},
        {"DesktopSaveState", false, false,
         [](const std::string& b) {
             setenv("XDG_DATA_HOME", b.c_str(), 1);
             RunOptions options;
             options.cartridge = kRom;
             options.frames = 2;
             if (!Run_Cartridge(options).loaded) return std::string();
             return SaveState_SlotPath(StateSlot);
         },
         [](const std::string&) {
             Run_Backend().messages.clear();
             Menu_Emu_SaveState_Click();
             if (Run_Backend().messages.empty()) return Outcome{true, {}};
             return Outcome{false, Run_Backend().messages.back().text};
         }},
    };
    return writers;
}

std::string Old(const std::string& path) {
    return path.find(".ini") != std::string::npos ? "[General]\nFrameskip=3\n" : "old bytes";
}

// Sets up the hostile thing at `target`; returns the path a runner is given
// (the target, or the device itself), or "" with `skip` set when this
// process cannot set the row up.
struct Row {
    const char* name;
    std::function<std::string(const std::string& target, std::string& skip)> make;
    Expect replacer;   // what the writers that replace see
    Expect settings;   // the settings file, which is read before it is written
    Expect screenshot; // which never replaces
    Expect desktopSaveState;
};

// The device /dev/full (minor 7) or /dev/null (3). As root, a node of the
// test's own with the same numbers: a writer that renamed over devices could
// replace the system's as root, and must never be given the chance. Any
// other user gets the system's, which no writer of that user can replace
// (/dev is root's), and which is only ever written in place.
std::string DeviceNode(const char* name, unsigned minor, std::string& skip) {
    const std::string system = std::string("/dev/") + name;
    if (geteuid() != 0) return system;
    const std::string node = nodes + "/" + name;
    fs::create_directories(nodes);
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) {
        skip = "no device node can be made here";
        return {};
    }
    const int fd = open(node.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        skip = "device nodes cannot be opened in this folder (mounted nodev)";
        return {};
    }
    close(fd);
    return node;
}

std::string MakeFile(const std::string& target, mode_t mode) {
    std::ofstream(target, std::ios::binary) << Old(target);
    chmod(target.c_str(), mode);
    return target;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"Own444", [](const std::string& t, std::string&) { return MakeFile(t, 0444); },
         Expect::Refused, Expect::Refused, Expect::ElsewhereOk, Expect::Refused},
        {"Own000", [](const std::string& t, std::string&) { return MakeFile(t, 0000); },
         Expect::Refused, Expect::Refused, Expect::ElsewhereOk, Expect::Refused},
        {"AnotherUsers444",
         [](const std::string& t, std::string& skip) {
             MakeFile(t, 0444);
             if (geteuid() != 0 || chown(t.c_str(), kOtherUser, kOtherGroup) != 0)
                 skip = "only root can give a file to another user";
             return t;
         },
         Expect::Refused, Expect::Refused, Expect::ElsewhereOk, Expect::Refused},
        {"File0600KeepsItsMode",
         [](const std::string& t, std::string&) { return MakeFile(t, 0600); }, Expect::Replaced,
         Expect::Replaced, Expect::ElsewhereOk, Expect::Replaced},
        // A runner is given the node itself, a desktop writer finds a link
        // to it at its own file.
        {"DeviceDevFull",
         [](const std::string& t, std::string& skip) {
             const std::string node = DeviceNode("full", 7, skip);
             if (!node.empty()) fs::create_symlink(node, t);
             return node;
         },
         Expect::Refused, Expect::Refused, Expect::ElsewhereOk, Expect::Refused},
        {"DeviceDevNull",
         [](const std::string& t, std::string& skip) {
             const std::string node = DeviceNode("null", 3, skip);
             if (!node.empty()) fs::create_symlink(node, t);
             return node;
         },
         Expect::InPlace, Expect::Refused, Expect::ElsewhereOk, Expect::InPlace},
        {"NamedPipeWithAReader",
         [](const std::string& t, std::string& skip) {
             if (mkfifo(t.c_str(), 0600) != 0) skip = "no named pipe can be made here";
             return t;
         },
         Expect::InPlace, Expect::Refused, Expect::ElsewhereOk, Expect::InPlace},
        {"SymbolicLink",
         [](const std::string& t, std::string&) {
             const std::string real = fs::path(t).parent_path().parent_path().string() + "/real";
             fs::create_directories(real);
             MakeFile(real + "/file", 0640);
             fs::create_symlink(real + "/file", t);
             return t;
         },
         Expect::Replaced, Expect::Replaced, Expect::ElsewhereOk, Expect::Replaced},
        {"MissingFolderChain", nullptr, Expect::Refused, Expect::Replaced, Expect::Replaced,
         Expect::Replaced},
        {"LeftoversOfAKilledWriter",
         [](const std::string& t, std::string&) {
             MakeFile(t, 0644);
             return t;
         },
         Expect::Replaced, Expect::Replaced, Expect::ElsewhereOk, Expect::Replaced},
        {"FolderAsTarget",
         [](const std::string& t, std::string&) {
             fs::create_directory(t);
             return t;
         },
         Expect::Refused, Expect::Refused, Expect::ElsewhereOk, Expect::Refused},
    };
    return rows;
}

Expect Expected(const Writer& w, const Row& r) {
    const std::string name = w.name;
    if (name == "SettingsSave") return r.settings;
    if (name == "Screenshot") return r.screenshot;
    if (name == "DesktopSaveState") return r.desktopSaveState;
    return r.replacer;
}

struct Snapshot {
    bool exists = false;
    struct stat st {};
    std::string bytes;
};

Snapshot Take(const std::string& path) {
    Snapshot s;
    s.exists = lstat(path.c_str(), &s.st) == 0;
    if (s.exists && S_ISREG(s.st.st_mode)) {
        // Read as the owner may, whatever the mode says.
        const mode_t mode = s.st.st_mode & 07777;
        chmod(path.c_str(), mode | 0400);
        s.bytes = FileText(path);
        chmod(path.c_str(), mode);
    }
    return s;
}

// Whether the file holds what the writer writes.
bool HoldsTheWrite(const Writer& w, const std::string& bytes) {
    const std::string name = w.name;
    if (name == "SettingsSave") return bytes.find("Frameskip=5") != std::string::npos;
    if (name == "Screenshot" || name == "RunnerPng") return bytes.rfind("\x89PNG\r\n\x1A\n", 0) == 0;
    return bytes.rfind("QLST\r\n\x1A\n", 0) == 0;
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(Writers()[std::get<0>(info.param)].name) + "_" +
           Rows()[std::get<1>(info.param)].name;
}

TEST_P(WritersTest, HostileTarget) {
    const Writer& w = Writers()[std::get<0>(GetParam())];
    const Row& r = Rows()[std::get<1>(GetParam())];
    const Expect expect = Expected(w, r);
    const bool chain = r.make == nullptr;
    const bool leftovers = std::string(r.name) == "LeftoversOfAKilledWriter";
    if (chain) base = scratch.Path() + "/missing/a/b";

    const std::string target = w.target(base);
    ASSERT_FALSE(target.empty()) << "the writer could not be set up";
    const std::string folder = fs::path(target).parent_path().string();
    std::string given = target;
    std::string skip;
    int reader = -1, held = -1;
    const std::string killed = folder + "/" + fs::path(target).filename().string() +
                               ".partial-Old123";
    const std::string live = folder + "/" + fs::path(target).filename().string() +
                             ".partial-Held12";
    if (!chain) {
        fs::create_directories(folder);
        given = r.make(target, skip);
        if (!skip.empty()) GTEST_SKIP() << skip;
        if (fs::symlink_status(target).type() == fs::file_type::fifo) {
            // A reader that is there before the write, as `cat pipe` would be.
            reader = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        if (leftovers) {
            // A killed writer's file (its lock went with it), and one whose
            // writer is still at work and holds its lock.
            std::ofstream(killed) << "half a file";
            std::ofstream(live) << "being written";
            held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        }
    }
    const Snapshot before = Take(target);
    const std::string elsewhere =
        fs::path(target).parent_path().string() + "/" + Screenshot_FileName("DEMO.NES", kShotTime, 2);

    const Outcome out = w.write(given);

    const Snapshot after = Take(target);
    SCOPED_TRACE(out.said);
    switch (expect) {
    case Expect::Refused:
        EXPECT_FALSE(out.written);
        if (w.runner || std::string(w.name) == "DesktopSaveState") {
            EXPECT_FALSE(out.said.empty()) << "no reason was given";
        }
        EXPECT_EQ(after.exists, before.exists);
        EXPECT_EQ(after.st.st_ino, before.st.st_ino) << "the thing was replaced";
        EXPECT_EQ(after.st.st_mode, before.st.st_mode);
        EXPECT_EQ(after.st.st_uid, before.st.st_uid);
        EXPECT_EQ(after.bytes, before.bytes);
        break;
    case Expect::Replaced: {
        EXPECT_TRUE(out.written);
        // Through a link: the link stays, the file it names is written.
        const std::string file = fs::is_symlink(target) ? fs::canonical(target).string() : target;
        EXPECT_EQ(fs::is_symlink(target), before.exists && S_ISLNK(before.st.st_mode));
        EXPECT_TRUE(HoldsTheWrite(w, FileText(file)));
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        if (fs::is_symlink(target)) {
            EXPECT_EQ(st.st_mode & 07777, 0640u) << "the linked file's mode was not kept";
        } else if (before.exists) {
            EXPECT_EQ(st.st_mode & 07777, before.st.st_mode & 07777) << "the mode was not kept";
        } else {
            EXPECT_EQ(st.st_mode & 07777, 0644u) << "a new file's mode follows the umask";
        }
        break;
    }
    case Expect::InPlace:
        EXPECT_TRUE(out.written);
        break;
    case Expect::ElsewhereOk:
        EXPECT_TRUE(out.written);
        EXPECT_EQ(after.exists, before.exists);
        EXPECT_EQ(after.st.st_ino, before.st.st_ino);
        EXPECT_EQ(after.st.st_mode, before.st.st_mode);
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_TRUE(HoldsTheWrite(w, FileText(elsewhere))) << elsewhere;
        break;
    }

    // Whatever happened, a node stays the node it was.
    if (std::string(r.name).rfind("Device", 0) == 0) {
        EXPECT_TRUE(fs::is_character_file(given)) << given;
        EXPECT_TRUE(fs::is_symlink(target));
    }
    if (reader >= 0) {
        EXPECT_TRUE(fs::is_fifo(target));
        std::string got(1 << 16, '\0');
        const ssize_t n = read(reader, got.data(), got.size());
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (expect == Expect::InPlace)
            EXPECT_TRUE(HoldsTheWrite(w, got)) << "the reader did not get the file";
        else
            EXPECT_TRUE(got.empty());
        close(reader);
    }
    if (chain) {
        if (w.runner) {
            EXPECT_NE(out.said.find("No such file or directory"), std::string::npos);
            EXPECT_FALSE(fs::exists(scratch.Path() + "/missing")) << "a folder was made";
        } else {
            // Each folder the writer made is the user's alone.
            for (fs::path f = folder; f != fs::path(scratch.Path()); f = f.parent_path()) {
                struct stat st {};
                ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
                EXPECT_EQ(st.st_mode & 07777, 0700u) << f;
            }
        }
    }
    if (leftovers) {
        EXPECT_FALSE(fs::exists(killed)) << "a killed writer's file stayed";
        EXPECT_TRUE(fs::exists(live)) << "a live writer's file was taken";
        close(held);
    }
    // Nothing of the writer's own is left beside the target.
    if (!fs::is_directory(folder)) return;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (e.path().string() == live) continue;
        EXPECT_EQ(n.find(".partial-"), std::string::npos) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WritersTest,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 11)),
                         RowName);

} // namespace

// ---- File names made from a cartridge's name ----------------------------------

namespace {

// The cartridge's part of a screenshot's and a state's file name.
std::string ShotPart(const std::string& cartridge) {
    const std::string name = Screenshot_FileName(cartridge, kShotTime);
    return name.substr(0, name.size() - std::string("-20261225-153012.png").size());
}
std::string StatePart() {
    const std::string name = fs::path(SaveState_SlotPath(1)).filename().string();
    return name.substr(0, name.size() - std::string("-01234567-1.state").size());
}

class CartridgeNames : public ::testing::Test {
  protected:
    void SetUp() override {
        SetBackend(&Run_Backend());
        Run_Backend().messages.clear();
        StateSlot = 1;
    }
    void TearDown() override {
        ROM_LoadedName.clear();
        SetBackend(nullptr);
    }
    ScratchFolder scratch{"names"};
    ScopedEnv data{"XDG_DATA_HOME", scratch.Path()};
};

// One cartridge, one name: a screenshot and a state of it are named alike,
// whatever the name holds.
TEST_F(CartridgeNames, ScreenshotsAndStatesShareTheCartridgesPart) {
    const std::string names[] = {
        "MY GAME (V1).NES",
        "DEMO.NES",
        "A.B.NES",
        "DEMO.BIN",
        "A\tB\x7F.NES",
        ".HIDDEN.NES",
        "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.NES",
        std::string(300, 'L') + ".NES",
        std::string(199, 'a') + "\xC3\xA9" + "zz.NES",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ROM_LoadedName = name;
        EXPECT_EQ(StatePart(), ShotPart(name));
        EXPECT_LE(StatePart().size(), 200u);
    }
    ROM_LoadedName = "MY GAME (V1).NES";
    EXPECT_EQ(StatePart(), "MY GAME (V1)");
}

// A cartridge whose file name is as long as a file name may be still saves
// and loads its states: the slot's name is cut as a screenshot's is.
TEST_F(CartridgeNames, ALongCartridgeNameSavesAndLoadsItsState) {
    const std::string rom = scratch.Path() + "/" + std::string(250, 'n') + ".nes";
    fs::copy_file(kRom, rom);
    RunOptions options;
    options.cartridge = rom;
    options.frames = 2;
    ASSERT_TRUE(Run_Cartridge(options).loaded);
    Run_Backend().messages.clear();
    Menu_Emu_SaveState_Click();
    ASSERT_TRUE(Run_Backend().messages.empty()) << Run_Backend().messages.back().text;
    EXPECT_TRUE(fs::is_regular_file(SaveState_SlotPath(1)));
    EXPECT_LE(fs::path(SaveState_SlotPath(1)).filename().string().size(), 255u - 15u)
        << "no room left for the writer's temporary name";
    Menu_Emu_LoadState_Click();
    EXPECT_TRUE(Run_Backend().messages.empty()) << Run_Backend().messages.back().text;
}

// States saved under the name earlier versions gave a slot still load; once
// the slot is saved under its own name, that one is what loads.
TEST_F(CartridgeNames, AStateUnderTheEarlierNameStillLoads) {
    const std::string rom = scratch.Path() + "/My Game (v1).nes";
    fs::copy_file(kRom, rom);
    RunOptions options;
    options.cartridge = rom;
    options.frames = 2;
    ASSERT_TRUE(Run_Cartridge(options).loaded);
    Run_Backend().messages.clear();
    Menu_Emu_SaveState_Click();
    ASSERT_TRUE(Run_Backend().messages.empty());
    const std::string now = SaveState_SlotPath(1);
    const fs::path folder = fs::path(now).parent_path();
    const std::string crc = now.substr(now.size() - std::string("01234567-1.state").size());
    const fs::path earlier = folder / ("MY_GAME__V1_-" + crc);
    fs::rename(now, earlier);
    ASSERT_NE(earlier.string(), now);

    EXPECT_EQ(SaveState_SlotPathToLoad(1), earlier.string());
    Menu_Emu_LoadState_Click();
    EXPECT_TRUE(Run_Backend().messages.empty()) << Run_Backend().messages.back().text;

    // Saved again: the new name, which is the one a load reads from then on.
    Menu_Emu_SaveState_Click();
    EXPECT_TRUE(fs::is_regular_file(now));
    EXPECT_EQ(SaveState_SlotPathToLoad(1), now);
    std::ofstream(earlier, std::ios::trunc) << "damaged";
    Menu_Emu_LoadState_Click();
    EXPECT_TRUE(Run_Backend().messages.empty()) << Run_Backend().messages.back().text;
}

} // namespace

namespace {

// A target whose name is as long as a file name may be: the temporary name
// beside it is cut to fit, and a killed writer's leftover of it is still
// known as one.
TEST(WriterNames, ATargetAsLongAsANameMayBe) {
    ScratchFolder scratch("long-target");
    const std::string name(255, 't');
    const std::string target = scratch.Path() + "/" + name;
    const std::string leftover = scratch.Path() + "/" + name.substr(0, 240) + ".partial-Old123";
    std::ofstream(leftover) << "killed";
    ASSERT_TRUE(fs::exists(leftover));
    ASSERT_TRUE(File_Write(target, "new", 3)) << std::strerror(errno);
    EXPECT_EQ(FileText(target), "new");
    EXPECT_EQ(FolderNames(scratch.Path()), std::vector<std::string>{name});
}

} // namespace
