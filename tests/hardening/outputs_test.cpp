// What the programs write and where they start: screenshots that must never
// cost what was at their path, a cartridge reached by a short relative name
// deep in the file system, and the desktop program without a display.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "folder_files.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/process.h"
#include "platform/png.h"

namespace fs = std::filesystem;

namespace {

// Makes every write past `bytes` fail in this process, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &savedAction_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &savedAction_, nullptr);
    }

  private:
    rlimit saved_{};
    struct sigaction savedAction_ {};
};

const std::vector<uint32_t> kPicture(64 * 48, 0x336699);

bool WritePicture(const fs::path& path) {
    return Png_Write(path.string(), 64, 48, kPicture.data());
}

bool IsOurPicture(const fs::path& path) {
    PngImage image;
    std::string error;
    return Png_Read(path.string(), image, error) && image.pixels == kPicture;
}

// A screenshot whose write fails leaves what was at the path exactly as it
// was (a file, a link, a device node) and no file of its own; one that can
// be written lands where the path leads, links kept.
TEST(Screenshot, NothingAtThePathIsLost) {
    ScratchFolder scratch("png");
    const fs::path dir = scratch.Path();
    struct Row {
        const char* what;
        std::function<bool(const fs::path& at)> make; // false: the row cannot be set up
        bool failing;                                 // written under a small file-size limit
        bool written;
        std::function<void(const fs::path& at)> check;
    };
    const std::string old(300, 'o');
    const Row rows[] = {
        {"a file, write fails",
         [&](const fs::path& at) {
             std::ofstream(at) << old;
             return true;
         },
         true, false, [&](const fs::path& at) { EXPECT_EQ(FileText(at), old); }},
        {"a link to a file, write fails",
         [&](const fs::path& at) {
             std::ofstream(dir / "target.png") << old;
             fs::create_symlink("target.png", at);
             return true;
         },
         true, false,
         [&](const fs::path& at) {
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_EQ(FileText(dir / "target.png"), old);
         }},
        {"a link to a file",
         [&](const fs::path& at) {
             std::ofstream(dir / "target.png") << old;
             fs::create_symlink("target.png", at);
             return true;
         },
         false, true,
         [&](const fs::path& at) {
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_TRUE(IsOurPicture(dir / "target.png"));
         }},
        {"a link to no file yet",
         [&](const fs::path& at) {
             fs::create_symlink("sub/new.png", at);
             fs::create_directory(dir / "sub");
             return true;
         },
         false, true,
         [&](const fs::path& at) {
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_TRUE(IsOurPicture(dir / "sub/new.png"));
         }},
        // A device node that refuses every write, as /dev/full does.
        {"a full device",
         [&](const fs::path& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
         false, false, [&](const fs::path& at) { EXPECT_TRUE(fs::is_character_file(at)); }},
        // Nobody reads the pipe: the write fails at once instead of waiting.
        {"a named pipe without a reader",
         [&](const fs::path& at) { return mkfifo(at.c_str(), 0644) == 0; }, false, false,
         [&](const fs::path& at) { EXPECT_TRUE(fs::is_fifo(at)); }},
        {"a folder", [&](const fs::path& at) { return fs::create_directory(at); }, false, false,
         [&](const fs::path& at) { EXPECT_TRUE(fs::is_directory(at)); }},
    };
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        const fs::path at = dir / ("shot" + std::to_string(i++) + ".png");
        if (!r.make(at)) {
            std::cout << "  (" << r.what << ": skipped, cannot be made here)\n";
            continue;
        }
        const std::vector<std::string> before = FolderNames(dir);
        bool ok;
        if (r.failing) {
            FileSizeLimit limit(100);
            ok = WritePicture(at);
        } else {
            ok = WritePicture(at);
        }
        EXPECT_EQ(ok, r.written);
        r.check(at);
        EXPECT_EQ(FolderNames(dir), before) << "a file was added or removed";
    }
}

// A new screenshot takes the user's umask; a replaced one keeps its mode.
TEST(Screenshot, ModeOfTheFile) {
    ScratchFolder scratch("png-mode");
    const fs::path at = fs::path(scratch.Path()) / "shot.png";
    const mode_t saved = umask(027);
    EXPECT_TRUE(WritePicture(at));
    umask(saved);
    EXPECT_EQ(fs::status(at).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    chmod(at.c_str(), 0600);
    EXPECT_TRUE(WritePicture(at));
    EXPECT_EQ(fs::status(at).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Runs `child` in a forked copy of this process, as the user and group
// `uid`/`gid` when they are not -1 (only root can change them), and returns
// its exit status, or -1 when it did not exit.
int InChild(const std::function<int()>& child, uid_t uid = static_cast<uid_t>(-1),
            gid_t gid = static_cast<gid_t>(-1)) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (gid != static_cast<gid_t>(-1) && (setgroups(0, nullptr) != 0 || setgid(gid) != 0))
            _exit(97);
        if (uid != static_cast<uid_t>(-1) && setuid(uid) != 0) _exit(97);
        const int status = child();
        std::fflush(nullptr);
        _exit(status);
    }
    int raw = 0;
    if (pid < 0 || waitpid(pid, &raw, 0) != pid) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

constexpr uid_t kOtherUser = 65534; // nobody, on Debian
constexpr gid_t kOtherGroup = 65534;

// A screenshot over a file that may not be written is refused, for root as
// for anybody: the file keeps its bytes, mode and owner, and nothing is
// added to the folder. As root, the refusal for another user is tried too.
TEST(Screenshot, RefusesAFileThatMayNotBeWritten) {
    ScratchFolder scratch("png-refused");
    const fs::path dir = scratch.Path();
    // Another user must be able to make its temporary file here.
    chmod(dir.c_str(), 0777);
    struct Row {
        const char* what;
        mode_t mode;
        bool asOtherUser; // root's file, written by another user
    };
    const Row rows[] = {
        {"read-only for everybody (444)", 0444, false},
        {"no permission at all (000)", 0000, false},
        {"only the owner's read bit (400)", 0400, false},
        {"root's file, another user (644)", 0644, true},
        {"root's read-only file, another user (444)", 0444, true},
    };
    const std::string old(300, 'o');
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.asOtherUser && geteuid() != 0) {
            std::cout << "  (" << r.what << ": skipped, needs root to be another user)\n";
            continue;
        }
        const fs::path at = dir / "shot.png";
        fs::remove(at);
        std::ofstream(at) << old;
        ASSERT_EQ(chmod(at.c_str(), r.mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(at.c_str(), &before), 0);
        const std::vector<std::string> names = FolderNames(dir);
        const int status = r.asOtherUser
                               ? InChild([&] { return WritePicture(at) ? 0 : errno; },
                                         kOtherUser, kOtherGroup)
                               : (WritePicture(at) ? 0 : errno);
        EXPECT_EQ(status, EACCES) << "the write was not refused";
        chmod(at.c_str(), 0600);
        EXPECT_EQ(FileText(at), old);
        chmod(at.c_str(), r.mode);
        struct stat after {};
        ASSERT_EQ(stat(at.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(FolderNames(dir), names) << "a file was added or removed";
    }
}

// A replaced screenshot keeps its owner and group, and its mode, where the
// process may set them: root replacing a user's file leaves it the user's.
TEST(Screenshot, ReplacedFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    ScratchFolder scratch("png-owner");
    chmod(scratch.Path().c_str(), 0777); // the other user writes here too
    const fs::path at = fs::path(scratch.Path()) / "shot.png";
    std::ofstream(at) << "old";
    ASSERT_EQ(chown(at.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(at.c_str(), 0640), 0);
    ASSERT_TRUE(WritePicture(at));
    EXPECT_TRUE(IsOurPicture(at));
    struct stat st {};
    ASSERT_EQ(stat(at.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The other user replacing that file of its own: still its own.
    EXPECT_EQ(InChild([&] { return WritePicture(at) ? 0 : 1; }, kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(stat(at.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
}

// Temporary files that writers killed part-way left go at the next write of
// that file; one a running writer holds, and everything else that only
// looks like one (another name, another file's, a link, a pipe, a folder,
// another user's file), stays.
TEST(Screenshot, LeftoversOfKilledWritersGo) {
    ScratchFolder scratch("png-leftovers");
    const fs::path dir = scratch.Path();
    const fs::path shot = dir / "shot.png";

    // A writer killed in the middle of its write, by the file-size limit's
    // signal, leaves its temporary file.
    const int killed = InChild([&] {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        signal(SIGXFSZ, SIG_DFL);
        WritePicture(shot);
        return 0;
    });
    EXPECT_EQ(killed, -1) << "the writer was not killed";
    std::vector<std::string> left = FolderNames(dir);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("shot.png.partial-", 0), 0u) << left[0];

    // Look-alikes that must stay.
    std::ofstream(dir / "shot.png.partial-abc12") << "five letters";
    std::ofstream(dir / "shot.png.partial-abc1234") << "seven letters";
    std::ofstream(dir / "shot.png.partial-ab_123") << "not a letter";
    std::ofstream(dir / "shot.png-partial-abc123") << "no dot";
    std::ofstream(dir / "other.png.partial-abc123") << "another target's";
    std::ofstream(dir / "target") << "a link's target";
    fs::create_symlink("target", dir / "shot.png.partial-Link12");
    ASSERT_EQ(mkfifo((dir / "shot.png.partial-Pipe12").c_str(), 0600), 0);
    fs::create_directory(dir / "shot.png.partial-Dir123");
    bool otherUsers = false;
    if (geteuid() == 0) {
        std::ofstream(dir / "shot.png.partial-Other1") << "another user's";
        otherUsers = chown((dir / "shot.png.partial-Other1").c_str(), kOtherUser, kOtherGroup) == 0;
    }
    // A writer still at work holds the lock on its file.
    std::ofstream(dir / "shot.png.partial-Held12") << "being written";
    const int held = open((dir / "shot.png.partial-Held12").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    // A leftover of this user's that nothing holds.
    std::ofstream(dir / "shot.png.partial-Old123") << "killed long ago";

    std::vector<std::string> stays = {"shot.png.partial-abc12", "shot.png.partial-abc1234",
                                      "shot.png.partial-ab_123", "shot.png-partial-abc123",
                                      "other.png.partial-abc123", "target",
                                      "shot.png.partial-Link12", "shot.png.partial-Pipe12",
                                      "shot.png.partial-Dir123", "shot.png.partial-Held12"};
    if (otherUsers) stays.push_back("shot.png.partial-Other1");
    stays.push_back("shot.png");
    std::sort(stays.begin(), stays.end());

    ASSERT_TRUE(WritePicture(shot));
    EXPECT_TRUE(IsOurPicture(shot));
    EXPECT_EQ(FolderNames(dir), stays);
    EXPECT_EQ(FileText(dir / "target"), "a link's target");
    close(held);

    // Once its writer has gone, the held one is a leftover too.
    ASSERT_TRUE(WritePicture(shot));
    stays.erase(std::find(stays.begin(), stays.end(), "shot.png.partial-Held12"));
    EXPECT_EQ(FolderNames(dir), stays);
}

// Writers at work in one folder at the same time, each cleaning up before
// it writes: none ever takes another's temporary file, so every write
// succeeds, and none is left at the end.
TEST(Screenshot, WritersInOneFolderKeepTheirOwnFiles) {
    ScratchFolder scratch("png-together");
    const fs::path dir = scratch.Path();
    constexpr int kWriters = 4, kWrites = 150;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kWrites; ++i)
                failed += !WritePicture(dir / ("shot" + std::to_string(w) + ".png"));
            _exit(failed == 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "a write failed";
    }
    EXPECT_EQ(FolderNames(dir),
              (std::vector<std::string>{"shot0.png", "shot1.png", "shot2.png", "shot3.png"}));
}

const std::string kRunner = QUILLARO_RUN;
const std::string kRom = QUILLARO_ROM_DIR "/demo.nes";

// A device, pipe or descriptor given on purpose is written to as it is.
TEST(Screenshot, RunnerWritesToStandardOutput) {
    const ProcessResult r =
        RunProcess(ShellQuoted(kRunner) + " --frames 2 --png /dev/stdout " + ShellQuoted(kRom));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.substr(0, 8), "\x89PNG\r\n\x1A\n");

    // Standard output sent to the end of a log: the picture follows what the
    // log held, which is never replaced.
    ScratchFolder scratch("png-log");
    const std::string log = scratch.Path() + "/log";
    std::ofstream(log) << "earlier lines\n";
    const ProcessResult appended =
        RunProcess(ShellQuoted(kRunner) + " --frames 2 --png /dev/stdout " + ShellQuoted(kRom) +
                   " >> " + ShellQuoted(log));
    EXPECT_EQ(appended.status, 0) << appended.output;
    const std::string text = FileText(log);
    EXPECT_EQ(text.substr(0, 22), "earlier lines\n\x89PNG\r\n\x1A\n");

    // Standard output then holds the picture alone, so that it can be piped
    // into a viewer or saved as it is: the status line goes to standard
    // error instead. Written to any other file, the line stays where it was.
    struct Row {
        const char* what;
        const char* png;
        bool pictureOnOutput;
    };
    const Row rows[] = {
        {"/dev/stdout", "/dev/stdout", true},
        {"/dev/fd/1", "/dev/fd/1", true},
        {"a file", "shot.png", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string out = scratch.Path() + "/out", err = scratch.Path() + "/err";
        const std::string png =
            row.pictureOnOutput ? std::string(row.png) : scratch.Path() + "/" + row.png;
        const ProcessResult split = RunProcess("(" + ShellQuoted(kRunner) + " --frames 2 --png " +
                                               ShellQuoted(png) + " " + ShellQuoted(kRom) + " >" +
                                               ShellQuoted(out) + " 2>" + ShellQuoted(err) + ")");
        EXPECT_EQ(split.status, 0) << split.output;
        const std::string picture = FileText(row.pictureOnOutput ? out : png);
        const std::string iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
        ASSERT_GE(picture.size(), iend.size());
        EXPECT_EQ(picture.substr(picture.size() - iend.size()), iend)
            << "the picture does not end with its last chunk";
        const std::string status = FileText(row.pictureOnOutput ? err : out);
        EXPECT_EQ(LastLine(status).rfind("frames=2 seconds=", 0), 0u) << status;
    }
}

// A cartridge reached by a short relative name from a folder whose absolute
// path is longer than any path the system opens.
TEST(DeepFolders, RunnerOpensARelativeName) {
    ScratchFolder scratch("deep");
    const std::string part(200, 'd');
    int fd = open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    size_t depth = scratch.Path().size();
    while (depth <= PATH_MAX + 100) {
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0700), 0);
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        depth += part.size() + 1;
    }
    // The cartridge, copied in by descriptor.
    const std::string rom = FileText(kRom);
    const int out = openat(fd, "deep.nes", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(out, rom.data(), rom.size()), static_cast<ssize_t>(rom.size()));
    close(out);

    // The runner started in that folder (a shell cannot enter it by name).
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        if (fchdir(fd) != 0) _exit(99);
        execl(kRunner.c_str(), kRunner.c_str(), "--frames", "2", "--png", "shot.png", "deep.nes",
              static_cast<char*>(nullptr));
        _exit(98);
    }
    close(pipeFds[1]);
    const std::string output = ReadToEnd(pipeFds[0]);
    close(pipeFds[0]);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << output.substr(0, 300);
    struct stat shot {};
    EXPECT_EQ(fstatat(fd, "shot.png", &shot, 0), 0);
    EXPECT_GT(shot.st_size, 0);
    close(fd);
    // The scratch folder's own removal cannot reach this deep.
    RunProcess("rm -rf " + ShellQuoted(scratch.Path() + "/" + part));
}

#ifdef QUILLARO_DESKTOP
// Without a display the desktop program says so in one line and ends with 1,
// instead of Qt's abort: none named, or one named that nobody serves (a
// session whose display has gone, a login without its forwarding).
TEST(NoDisplay, DesktopProgramSaysWhatItNeeds) {
    ScratchFolder scratch("no-display");
    const std::string unset = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    const std::string rows[] = {
        unset,
        unset + "DISPLAY=" + ShellQuoted("unix:" + scratch.Path() + "/none") + " ",
        unset + "WAYLAND_DISPLAY=" + ShellQuoted(scratch.Path() + "/none") + " ",
    };
    for (const std::string& env : rows) {
        SCOPED_TRACE(env);
        const ProcessResult r = RunProcess(env + ShellQuoted(QUILLARO_DESKTOP));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("graphical display"), std::string::npos) << r.output;
    }
}

// The line names what was asked for: a -display or -platform given on the
// command line wins over the environment, which then is not blamed.
TEST(NoDisplay, DesktopProgramNamesWhatWasAskedFor) {
    ScratchFolder scratch("no-display-named");
    const std::string env = "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" +
                            ShellQuoted("unix:" + scratch.Path() + "/from-env") + " ";
    const std::string asked = "unix:" + scratch.Path() + "/asked";
    struct Row {
        std::string args;
        std::string named;
    };
    const Row rows[] = {
        {"", "DISPLAY=unix:" + scratch.Path() + "/from-env"},
        {"-display " + ShellQuoted(asked), "-display " + asked},
        {"--display " + ShellQuoted(asked), "--display " + asked},
        {"-platform bogus", "-platform bogus"},
        {"-platform xcb -display " + ShellQuoted(asked), "-platform xcb, -display " + asked},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        const ProcessResult p = RunProcess(env + ShellQuoted(QUILLARO_DESKTOP) + " " + r.args);
        EXPECT_EQ(p.status, 1) << p.output;
        EXPECT_EQ(LastLine(p.output), "quillaro: a graphical display is needed (none could be "
                                      "opened: " +
                                          r.named + ")")
            << p.output;
    }
}
#endif

} // namespace
