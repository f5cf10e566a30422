/*
 * Checks the pattern, case and path helpers with tables of inputs and expected results, then the
 * three list classes against real folders and hand-written mount tables. The tests that need disk
 * content derive from a fixture that gives each its own temporary folder, so they build what they
 * need and can run in any order. Click and Change callbacks are counted by lambdas, which lets a
 * test prove both that an event fires and that it stays silent. Expected paths are built from the
 * temporary root at run time, while "/" stands for the machine's real root.
 */
#include "platform/listcontrols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder name joins the run's seed and the test's name, so tests in one run don't collide. The
// same name can come up again in a later run, which is why SetUp deletes whatever is there before
// creating the folder.
class TempTree : public ::testing::Test {
  protected:
    void SetUp() override {
        root =
            fs::temp_directory_path() /
            ("quillaro-lists-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // The stream is a temporary, so the file is closed by the end of the statement and is complete
    // for the next line. The parent folder must already exist.
    void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::string Root() const { return root.string(); }

    fs::path root;
};

TEST(MatchPattern, MatchesWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The pattern has to cover the whole name, so "game.nes.bak" fails. In "a.nes.nes" the star
    // must take "a.nes"; a matcher that settled for the first ".nes" would have text left over and
    // fail.
    const Case cases[] = {
        {"*.nes", "game.nes", true},
        {"*.nes", "GAME2.NES", true},
        {"*.nes", "Mixed.NeS", true},
        {"*.nes", ".nes", true},
        {"*.nes", "notes.txt", false},
        {"*.nes", "game.nes.bak", false},
        {"*.nes", "game.ne", false},
        {"*.nes", "gamenes", false},
        {"*.nes", "a.nes.nes", true},
        {"?.nes", "a.NES", true},
        {"?.nes", "ab.nes", false},
        {"*", "", true},
        {"*.nes", "", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        // Only ASCII letters fold; other bytes must be equal.
        {"*\xc3\xa9.nes", "x\xc3\xa9.NES", true},
        {"*\xc3\xa9.nes", "x\xc3\x89.nes", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(UpperCase, FoldsLettersOfAnyScriptAndKeepsBytesThatAreNoCharacter) {
    struct Case {
        const char* text;
        const char* upper;
    };
    // A hex escape swallows every hex digit after it, so the letters right after the escapes here
    // (z, t, q, r) are ones outside a to f. The four bytes f4 90 80 80 would decode to 0x110000,
    // just past the last code point 0x10FFFF, so they stay as they are and only the r is folded.
    const Case cases[] = {
        {"/home/ann/Roms/game.nes", "/HOME/ANN/ROMS/GAME.NES"},
        {"ruim_ação.nes", "RUIM_AÇÃO.NES"},
        {"ÿ", "Ÿ"},           // two bytes, then two others
        {"straße", "STRAßE"}, // no capital of its own
        {"αβ игра", "ΑΒ ИГРА"},
        {"€1 🎮", "€1 🎮"}, // no case
        // Not UTF-8: stray, cut, overlong and surrogate sequences stay bytes.
        {"x\xffz", "X\xffZ"},
        {"\xe9t\xe9", "\xe9T\xe9"},
        {"x\xc3", "X\xc3"},
        {"\xc3t", "\xc3T"},
        {"\xc0\xafz", "\xc0\xafZ"},
        {"\xed\xa0\x80q", "\xed\xa0\x80Q"},
        {"\xf4\x90\x80\x80r", "\xf4\x90\x80\x80R"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
}

TEST(NormalFolderPath, AbsoluteWithoutTrailingSeparator) {
    // Empty input stays empty and does not become the current folder, though the relative path
    // "rel" is resolved against it.
    EXPECT_EQ(NormalFolderPath(""), "");
    EXPECT_EQ(NormalFolderPath("/"), "/");
    EXPECT_EQ(NormalFolderPath("/a/b/"), "/a/b");
    EXPECT_EQ(NormalFolderPath("/a/./c/../b//"), "/a/b");
    EXPECT_EQ(NormalFolderPath("rel"), (fs::current_path() / "rel").string());
    EXPECT_EQ(JoinPath("/", "x.nes"), "/x.nes");
    EXPECT_EQ(JoinPath("/a", "x.nes"), "/a/x.nes");
    // An empty name still gets the separator, giving a folder prefix that ends in a slash.
    EXPECT_EQ(JoinPath("/a", ""), "/a/");
}

TEST(DriveOfPath, LongestWholeComponentPrefix) {
    // The shortest drive comes first, so taking the first match would answer "/" for every
    // absolute path.
    const std::vector<std::string> drives = {"/", "/home", "/home/ann/usb", "/media/x"};
    struct Case {
        const char* path;
        const char* drive;
    };
    // "/home/ann/usbstick" starts with the text "/home/ann/usb", but the next character is "s" and
    // not a slash, so the answer falls back to "/home". An empty path falls back to the root.
    const Case cases[] = {
        {"/", "/"},
        {"/usr/bin", "/"},
        {"/home", "/home"},
        {"/home/ann", "/home"},
        {"/homework", "/"}, // a prefix of the text, not of the path
        {"/home/ann/usb/roms", "/home/ann/usb"},
        {"/home/ann/usbstick", "/home"},
        {"/media/x", "/media/x"},
        {"", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveOfPath(drives, c.path), c.drive) << c.path;
}

TEST_F(TempTree, MountTableKeepsRealFileSystemsAndTheRoot) {
    fs::create_directories(root / "data");
    fs::create_directories(root / "with space");
    fs::create_directories(root / "scratch");
    Touch(root / "hosts");
    const std::string r = Root();
    const std::string table = r + "/mounts";
    // Each rejected row tests one reason. "scratch" exists as a folder, so only its tmpfs type can
    // rule it out, while /dev/shm is given a disk type, so the type cannot be what drops it. The
    // doubled backslash writes \040 to the table, the octal escape for a space (32), which must be
    // decoded before the folder can be found.
    std::ofstream(table) << "proc /proc proc rw 0 0\n"
                         << "sysfs /sys sysfs rw 0 0\n"
                         << "/dev/vda1 /dev/shm ext4 rw 0 0\n"
                         << "overlay / overlay rw 0 0\n"
                         << "/dev/sdb1 " << r << "/data ext4 rw 0 0\n"
                         << "/dev/sdb1 " << r << "/data/ ext4 rw 0 0\n" // same point again
                         << "/dev/sdc1 " << r << "/with\\040space vfat rw 0 0\n"
                         << "tmpfs " << r << "/scratch tmpfs rw 0 0\n"
                         << "/dev/vda1 " << r << "/hosts ext4 rw 0 0\n" // a file, not a folder
                         << "/dev/sdd1 " << r << "/gone ext4 rw 0 0\n"
                         << "broken line\n"
                         << "/dev/sde1 relative ext4 rw 0 0\n";
    const std::vector<std::string> expected = {"/", r + "/data", r + "/with space"};
    EXPECT_EQ(ListMountPoints(table), expected);
}

TEST_F(TempTree, UnreadableMountTableGivesTheRoot) {
    EXPECT_EQ(ListMountPoints(Root() + "/no-such-table"), std::vector<std::string>{"/"});
}

TEST_F(TempTree, FileListShowsMatchingFilesOnlySortedWithoutCase) {
    for (const char* name : {"game.nes", "GAME2.NES", "Mixed.NeS", "notes.txt", "b.nes.txt"})
        Touch(root / name);
    // This folder's name fits the pattern, so only its kind keeps it out of the list; the link to
    // a file beside it is listed.
    fs::create_directories(root / "dir.nes");
    fs::create_symlink(root / "game.nes", root / "alias.nes");

    FileList list("*.nes");
    int clicks = 0;
    list.Click = [&] { ++clicks; };
    list.SetPath(Root() + "/");
    EXPECT_EQ(list.Path(), Root());
    // Plain byte order would put "GAME2.NES" and "Mixed.NeS" ahead of "alias.nes", since capitals
    // have lower codes.
    const std::vector<std::string> expected = {"alias.nes", "game.nes", "GAME2.NES", "Mixed.NeS"};
    EXPECT_EQ(list.Names(), expected);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.FileName(), "");

    list.ClickItem(2);
    EXPECT_EQ(list.FileName(), "GAME2.NES");
    EXPECT_EQ(clicks, 1);

    // Out of range never indexes outside the names.
    list.SetListIndex(4);
    // Four names make 0 to 3 valid, so 4 is the first index past the end. It drops the earlier
    // selection of 2 instead of keeping it.
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.FileName(), "");
    list.SetListIndex(-7);
    EXPECT_EQ(list.FileName(), "");

    // A new path clears the selection.
    list.SetListIndex(0);
    list.SetPath(Root() + "/dir.nes");
    EXPECT_TRUE(list.Names().empty());
    EXPECT_EQ(list.ListIndex(), -1);

    // A missing folder gives an empty list, whereas FolderList refuses such a path and keeps its
    // old one.
    list.SetPath(Root() + "/missing");
    EXPECT_TRUE(list.Names().empty());
}

// A name comes before the names that extend it, and names that differ only
// in letter case come in one fixed order (the bytes' order), whatever order
// the folder gives them in.
TEST_F(TempTree, ListsPutANameBeforeItsExtensionsAndCaseVariantsInAFixedOrder) {
    // With case ignored, "games" is a prefix of "Games 2" and goes first, though plain byte order
    // would reverse them. "Games 2" precedes "Games2" because a space (0x20) is below "2" (0x32).
    // The file system must keep names apart that differ only in case.
    const std::vector<std::string> folders = {"alpha",   "GAMES",  "Games", "games",
                                              "Games 2", "Games2", "Gamesx"};
    const std::vector<std::string> files = {"GAMES.NES", "Games.nes", "games.nes", "Games2.NES",
                                            "Games2.nes"};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "made in reverse order" : "made in order");
        const fs::path dir = root / (reversed ? "reversed" : "forward");
        fs::create_directories(dir);
        // The names are taken by value, so reversing them leaves the expected lists untouched.
        auto make = [&](std::vector<std::string> names, bool folder) {
            if (reversed) std::reverse(names.begin(), names.end());
            // Both arms of the conditional need one type; Touch returns void, so the bool from
            // create_directory is cast away.
            for (const std::string& n : names)
                folder ? (void)fs::create_directory(dir / n) : Touch(dir / n);
        };
        make(folders, true);
        make(files, false);

        FolderList folderList;
        ASSERT_TRUE(folderList.SetPath(dir.string()));
        EXPECT_EQ(folderList.SubFolders(), folders);
        FileList fileList("*.nes");
        fileList.SetPath(dir.string());
        EXPECT_EQ(fileList.Names(), files);
    }
}

TEST_F(TempTree, FolderListMovesOnlyToExistingFolders) {
    fs::create_directories(root / "Zeta");
    fs::create_directories(root / "alpha");
    fs::create_directories(root / "Beta");
    fs::create_directories(root / ".hidden");
    Touch(root / "file.nes");

    FolderList list;
    int changes = 0;
    list.Change = [&] { ++changes; };
    EXPECT_TRUE(list.SetPath(Root()));
    EXPECT_EQ(changes, 1);
    const std::vector<std::string> expected = {"alpha", "Beta", "Zeta"};
    EXPECT_EQ(list.SubFolders(), expected);

    // The same folder again is no change.
    EXPECT_TRUE(list.SetPath(Root() + "/"));
    EXPECT_EQ(changes, 1);

    // A refused path returns false, keeps the current folder and fires no Change, so the count is
    // still 1 after the loop.
    for (const std::string& bad : {std::string(), Root() + "/missing", Root() + "/file.nes"}) {
        EXPECT_FALSE(list.SetPath(bad)) << bad;
        EXPECT_EQ(list.Path(), Root());
    }
    EXPECT_EQ(changes, 1);

    EXPECT_TRUE(list.SetPath(Root() + "/Beta"));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(list.SubFolders().empty());
}

TEST_F(TempTree, DriveListFiresChangeOnlyWhenTheDriveDiffers) {
    fs::create_directories(root / "usb" / "roms");
    const std::string table = Root() + "/mounts";
    // The table has no row for "/", yet the root is expected at index 0, which puts the usb folder
    // at 1.
    std::ofstream(table) << "/dev/sdb1 " << Root() << "/usb ext4 rw 0 0\n";

    DriveList drives;
    int changes = 0;
    drives.Change = [&] { ++changes; };
    drives.Refresh(table);
    const std::vector<std::string> expected = {"/", Root() + "/usb"};
    EXPECT_EQ(drives.Drives(), expected);
    // Refresh fills the list but selects nothing, and the count of 1 further down shows that it
    // fires no Change either.
    EXPECT_EQ(drives.ListIndex(), -1);

    drives.SetDrive(Root() + "/usb/roms");
    EXPECT_EQ(drives.Drive(), Root() + "/usb");
    EXPECT_EQ(drives.ListIndex(), 1);
    EXPECT_EQ(changes, 1);
    drives.SetDrive(Root() + "/usb");
    EXPECT_EQ(changes, 1);
    // The temporary root lies above the usb mount, not inside it, so the drive becomes "/" and
    // Change fires a second time.
    drives.SetDrive(Root());
    EXPECT_EQ(drives.Drive(), "/");
    EXPECT_EQ(changes, 2);
}

} // namespace
