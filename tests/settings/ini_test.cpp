#include "settings/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/headless.h"
#include "tests/common/scoped_env.h"
#include "tests/common/scratch_folder.h"
#include "tests/settings/ini_cases.h"

namespace fs = std::filesystem;

namespace {

// gtest builds a new fixture for each test, so the list of messages starts empty each time.
class IniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_.folder = dir_;
        // Turns the end of the program into an exception, which a test can catch and then go on to
        // look at the messages.
        backend_.endHook = [] { throw ProgramEnded{}; };
        SetBackend(&backend_);
    }
    void TearDown() override {
        // The backend is a member and dies with the fixture, so it must not stay installed after
        // this.
        SetBackend(nullptr);
        Ini_FileWriter = savedWriter_;
    }

    std::string Path() const { return dir_ + "/quillaro.ini"; }
    // Binary mode keeps CR LF and zero bytes as given. The stream is a temporary, closed at the
    // end of the statement, so the bytes are in the file before the next call reads it.
    void Put(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
    // A missing file gives the same empty string as an empty one; tests that must tell them apart
    // ask fs::exists.
    std::string Get() const {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Counts the entries of the folder itself, so 1 means the settings file and no leftover beside
    // it.
    size_t FilesInFolder() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    // Must stay above dir_, which is initialised from it.
    ScratchFolder scratch_{"ini"};
    const std::string dir_ = scratch_.Path();
    HeadlessBackend backend_;
    // Taken while the fixture is built, before a test body can replace the writer.
    IniFileWriter savedWriter_ = Ini_FileWriter;
};

TEST_F(IniTest, PathIsInTheProgramFolder) {
    EXPECT_EQ(Ini_Path(), dir_ + "/quillaro.ini");
}

// An installed copy (its read-me in the data folder of the install layout,
// none beside it) keeps the user's settings in the user's folder even when
// the program's folder may be written, as ~/.local/bin may; a copy with its
// read-me beside it (a build folder, a portable copy) keeps them beside.
TEST_F(IniTest, InstalledCopyKeepsItsSettingsInTheUsersFolder) {
    struct Row {
        const char* what;
        bool beside, installed, inUsersFolder;
    };
    const Row rows[] = {
        {"build folder", true, false, false},
        {"installed", false, true, true},
        {"portable copy over an installed one", true, true, false},
        {"neither", false, false, false},
    };
    const std::string prefix = dir_ + "/prefix";
    const std::string bin = prefix + "/bin";
    const std::string xdg = dir_ + "/xdg";
    ScopedEnv config("XDG_CONFIG_HOME", xdg);
    backend_.folder = bin;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(prefix);
        fs::remove_all(xdg);
        const std::string data = bin + "/" QUILLARO_DATA_FROM_BIN;
        fs::create_directories(bin);
        fs::create_directories(data);
        if (r.beside) std::ofstream(bin + "/readme.txt") << "beside";
        if (r.installed) std::ofstream(data + "/readme.txt") << "installed";
        const std::string expected =
            r.inUsersFolder ? xdg + "/quillaro/quillaro.ini" : bin + "/quillaro.ini";
        EXPECT_EQ(Ini_Path(), expected);
        Ini_Write("General", "frameskip", "3");
        EXPECT_TRUE(fs::is_regular_file(expected));
        EXPECT_EQ(fs::exists(bin + "/quillaro.ini"), !r.inUsersFolder);
        EXPECT_EQ(Ini_Read("General", "frameskip"), "3");
    }
    // The settings an earlier version wrote beside the installed program
    // are read until the user's own file exists, and carried into it.
    fs::remove_all(xdg);
    std::ofstream(bin + "/" QUILLARO_DATA_FROM_BIN "/readme.txt") << "installed";
    std::ofstream(bin + "/quillaro.ini") << "[Video]\npalette=lcd\n";
    EXPECT_EQ(Ini_Read("Video", "palette"), "lcd");
    Ini_Write("General", "frameskip", "4");
    EXPECT_EQ(Ini_Read("Video", "palette"), "lcd");
    EXPECT_TRUE(fs::is_regular_file(xdg + "/quillaro/quillaro.ini"));
    backend_.folder = dir_;
}

TEST_F(IniTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    EXPECT_EQ(Ini_Read("General", "Lastdir"), "");
    EXPECT_EQ(Ini_Read("Video", "palette"), "");
    EXPECT_FALSE(fs::exists(Path())) << "a read must not create the file";

    Ini_Write("General", "lastdir", "/roms/");
    EXPECT_EQ(Get(), "[General]\nlastdir=/roms/\n");
    EXPECT_EQ(Ini_Read("General", "Lastdir"), "/roms/");
    EXPECT_EQ(Ini_Read("General", "other"), "");
    EXPECT_EQ(Ini_Read("Video", "lastdir"), "");
    EXPECT_TRUE(backend_.messages.empty());
}

TEST_F(IniTest, NamesMatchWithoutCaseValuesComeBackExactly) {
    struct Row {
        const char *wSection, *wKey, *value, *rSection, *rKey;
    };
    const Row rows[] = {
        {"General", "lastdir", "/Home/ROMs/", "General", "Lastdir"},
        {"General", "Frameskip", "12", "GENERAL", "frameskip"},
        {"Video", "palette", "VSEXCITE", "video", "PALETTE"},
        {"Video", "doubleb", "1", "vIdEo", "DoubleB"},
    };
    // All rows are written before any is read, so a later write that spoils an earlier value shows
    // too.
    for (const Row& r : rows)
        Ini_Write(r.wSection, r.wKey, r.value);
    for (const Row& r : rows)
        EXPECT_EQ(Ini_Read(r.rSection, r.rKey), r.value) << r.rSection << "/" << r.rKey;
    // Case folding is ASCII only: these differ in a letter, not in case.
    EXPECT_EQ(Ini_Read("Generál", "lastdir"), "");
    // The beginning of a stored key is no match for it.
    EXPECT_EQ(Ini_Read("General", "lastdi"), "");
}

// Hand-edited files (the rows are in ini_cases.h).
TEST_F(IniTest, ReadsHandEditedFiles) {
    for (const ini_cases::Read& r : ini_cases::Reads()) {
        Put(r.file);
        EXPECT_EQ(Ini_Read(r.section, r.key), r.expected) << r.what;
    }
    EXPECT_TRUE(backend_.messages.empty());
}

TEST_F(IniTest, LongValuesComeBackWhole) {
    for (size_t length : {79u, 80u, 100u, 10000u}) {
        std::string value = "/";
        // The letters follow the position: "/" has size 1, so b comes next, then c. A lost or
        // shifted stretch would therefore show.
        while (value.size() < length)
            value += static_cast<char>('a' + value.size() % 26);
        Ini_Write("General", "lastdir", value);
        EXPECT_EQ(Ini_Read("General", "Lastdir"), value) << length;
    }
}

// A write changes one line or adds one; everything else keeps its bytes.
TEST_F(IniTest, WritesKeepEverythingElse) {
    for (const ini_cases::Write& r : ini_cases::Writes()) {
        Put(r.before);
        Ini_Write(r.section, r.key, r.value);
        EXPECT_EQ(Get(), r.after) << r.what;
        EXPECT_EQ(Ini_Read(r.section, r.key), r.value) << r.what;
        EXPECT_EQ(FilesInFolder(), 1u) << r.what << ": a temporary file was left behind";
    }
}

// Text that would break the line structure is refused, silently, as any
// failed write is.
TEST_F(IniTest, WritesThatWouldBreakTheFileAreIgnored) {
    // Already holds the key that some rows aim at, so a wrong replacement would show as well as a
    // wrong addition.
    const std::string before = "[General]\nlastdir=/a/\n";
    for (const ini_cases::Refused& r : ini_cases::RefusedWrites()) {
        Put(before);
        Ini_Write(r.section, r.key, r.value);
        EXPECT_EQ(Get(), before) << r.section << "/" << r.key << "=" << r.value;
    }
    EXPECT_TRUE(backend_.messages.empty());
}

// Stands in for Ini_FileWriter, which gets an open descriptor and the whole text and returns
// whether all of it was written.
bool FailHalfWay(int fd, const char* data, size_t size) {
    // Leave a shortened temporary file behind, as a full disk would.
    (void)!write(fd, data, size / 2);
    return false;
}

// Shared by the whole program and not reset by the fixture, so a test sets it to 0 before
// counting.
int writes = 0;
// Really writes, and reports a short write as a failure. The cast keeps the comparison signed, so
// that -1 counts as a failure too.
bool CountingWriter(int fd, const char* data, size_t size) {
    ++writes;
    return write(fd, data, size) == static_cast<ssize_t>(size);
}

TEST_F(IniTest, ASectionIsWrittenWholeInOneWriteOrNotAtAll) {
    Put("[General]\nlastdir=/a/\n[Recent]\nfile2=old\n");
    writes = 0;
    Ini_FileWriter = CountingWriter;
    // "recent" finds [Recent], and FILE2 replaces the value on the file2 line, whose spelling
    // stays. file1 and file3 are not there yet and follow in the order given, file3 with an empty
    // value.
    Ini_WriteSection("recent", {{"file1", "/x.nes"}, {"FILE2", "/y.nes"}, {"file3", ""}});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Get(), "[General]\nlastdir=/a/\n[Recent]\nfile2=/y.nes\nfile1=/x.nes\nfile3=\n");
    // The same values again: nothing to write.
    Ini_WriteSection("Recent", {{"file1", "/x.nes"}, {"file2", "/y.nes"}});
    // Still 1, although file3 is missing from the second list: a key that is not named is left
    // alone and counts as no change.
    EXPECT_EQ(writes, 1);
    // One value that cannot be stored: none is.
    const std::string before = Get();
    // file1 could be stored on its own; the line feed in file2 holds back both.
    Ini_WriteSection("Recent", {{"file1", "/z.nes"}, {"file2", "two\nlines"}});
    EXPECT_EQ(Get(), before);
    Ini_WriteSection("Re]cent", {{"file1", "/z.nes"}});
    EXPECT_EQ(Get(), before);
    // A write that fails part-way leaves the file as it was.
    Ini_FileWriter = FailHalfWay;
    Ini_WriteSection("Recent", {{"file1", "/z.nes"}, {"file2", "/w.nes"}});
    EXPECT_EQ(Get(), before);
}


TEST_F(IniTest, FailedWriteLeavesTheOldFileByteIdentical) {
    // The byte-order mark, CR LF, comment and missing last line end would each show if the text
    // were tidied up on the way.
    const std::string before = "\xEF\xBB\xBF[General]\r\nlastdir=/a/\r\n; x\r\n[Video]\r\nmasks=on";
    Put(before);
    Ini_FileWriter = FailHalfWay;
    // This write would replace a line and the next one would add one, so both ways of changing the
    // text meet the failure.
    Ini_Write("General", "lastdir", "/a/much/longer/folder/");
    Ini_Write("Video", "palette", "lcd");
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(FilesInFolder(), 1u) << "the temporary file must be removed";
    EXPECT_EQ(Ini_Read("General", "Lastdir"), "/a/");
    EXPECT_TRUE(backend_.messages.empty()) << "a failed write is not reported";

    fs::remove(Path());
    Ini_Write("Video", "palette", "lcd");
    EXPECT_FALSE(fs::exists(Path())) << "a failed first write creates nothing";
    EXPECT_EQ(FilesInFolder(), 0u);
}

// A write that could not change the file in place does not replace it either,
// whoever runs the program: the next read gives the old value.
TEST_F(IniTest, ReadOnlyFileIsLeftAsItWas) {
    const std::string before = "[Video]\npalette=lcd\n";
    Put(before);
    // Replacing a file by renaming another over it needs rights to the folder, not to the file, so
    // the mode alone would not stop such a write.
    chmod(Path().c_str(), 0444);
    Ini_Write("Video", "palette", "red");
    Ini_Write("General", "lastdir", "/a/");
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(fs::status(Path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Ini_Read("Video", "palette"), "lcd");
    EXPECT_EQ(FilesInFolder(), 1u);
    EXPECT_TRUE(backend_.messages.empty());
}

TEST_F(IniTest, ReplacedFileKeepsItsPermissionsAndSymbolicLink) {
    Put("[Video]\nmasks=on\n");
    // 0640 is neither the 0600 that mkstemp gives a new file nor the common 0644, so a mode that
    // is not carried over shows.
    chmod(Path().c_str(), 0640);
    Ini_Write("Video", "masks", "off");
    EXPECT_EQ(fs::status(Path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::string target = dir_ + "/real.ini";
    fs::rename(Path(), target);
    fs::create_symlink(target, Path());
    Ini_Write("Video", "palette", "lcd");
    // A rename onto the link's own path would have put a plain file in its place.
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(Ini_Read("Video", "palette"), "lcd");
    // This value was written before the link existed, so reading it shows that the text in the
    // target was carried on.
    EXPECT_EQ(Ini_Read("Video", "masks"), "off");
}

TEST_F(IniTest, UnreadableFileEndsTheProgramAfterItsMessage) {
    fs::create_directory(Path()); // exists, but is no file that can be read
    EXPECT_THROW(Ini_Read("Video", "palette"), ProgramEnded);
    // ASSERT, because the lines below index the first message.
    ASSERT_EQ(backend_.messages.size(), 1u);
    EXPECT_EQ(backend_.messages[0].text, "Errr in INI File");
    EXPECT_EQ(backend_.messages[0].caption, "Quillaro");
    EXPECT_EQ(backend_.messages[0].icon, MsgIcon::None);

    // A write to it fails silently and leaves it alone.
    Ini_Write("Video", "palette", "lcd");
    EXPECT_TRUE(fs::is_directory(Path()));
    EXPECT_EQ(backend_.messages.size(), 1u);
}

TEST_F(IniTest, FileWithoutReadPermissionEndsTheProgram) {
    Put("[Video]\npalette=lcd\n");
    chmod(Path().c_str(), 0);
    // Root reads files whatever their mode, so the failure cannot be brought about there.
    if (access(Path().c_str(), R_OK) == 0) GTEST_SKIP() << "this user can read any file";
    EXPECT_THROW(Ini_Read("Video", "palette"), ProgramEnded);
    ASSERT_EQ(backend_.messages.size(), 1u);
    EXPECT_EQ(backend_.messages[0].text, "Errr in INI File");
}

// Files pieced together from the characters that matter to the format: a
// write must read back, and must change no other key's answer.
TEST_F(IniTest, WriteOnAnyFileChangesOnlyItsKey) {
    const auto& sections = ini_cases::kPiecedSections;
    const auto& keys = ini_cases::kPiecedKeys;
    // With a fixed seed, mt19937 gives the same sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const std::string file = ini_cases::PiecedText(rng);
        Put(file);
        std::string before[3][3];
        for (int s = 0; s < 3; ++s)
            for (int k = 0; k < 3; ++k)
                before[s][k] = Ini_Read(sections[s], keys[k]);
        const int ws = static_cast<int>(rng() % 3), wk = static_cast<int>(rng() % 3);
        // No piece contains a v followed by a digit, so the new value cannot be mistaken for one
        // that was there before.
        const std::string value = "v" + std::to_string(round);
        Ini_Write(sections[ws], keys[wk], value);
        // Asks for all nine pairs again: the written one must give the new value and the other
        // eight their old answers, including those that were empty.
        for (int s = 0; s < 3; ++s)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(Ini_Read(sections[s], keys[k]), s == ws && k == wk ? value : before[s][k])
                    << "file " << testing::PrintToString(file) << ", wrote " << sections[ws] << "/"
                    << keys[wk];
    }
    EXPECT_TRUE(backend_.messages.empty());
}

} // namespace
