// What a path names, asked without opening it: the state and movie readers
// tell a missing file from one they cannot read by it, and the ROM browser
// a folder it can show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/file.h"
#include "tests/common/scratch_folder.h"

namespace {

TEST(FileKind, NamesWhatIsAtThePathFollowingLinks) {
    ScratchFolder scratch("file-kind");
    const std::string dir = scratch.Path();
    std::ofstream(dir + "/file") << "x";
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("file", (dir + "/to-file").c_str()), 0);
    ASSERT_EQ(symlink("folder", (dir + "/to-folder").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);

    struct Case {
        const char* path; // below the scratch folder; "" for the empty path
        FileKind kind;
        bool exists;
    };
    const Case cases[] = {
        {"/file", FileKind::Regular, true},
        {"/folder", FileKind::Folder, true},
        {"/pipe", FileKind::Other, true},
        {"/to-file", FileKind::Regular, true},
        {"/to-folder", FileKind::Folder, true},
        // A link is something at the path even when it leads nowhere.
        {"/dangling", FileKind::Missing, true},
        {"/loop", FileKind::Unknown, true},
        {"/absent", FileKind::Missing, false},
        // A file taken for a folder on the way is no missing file.
        {"/file/below", FileKind::Unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = dir + c.path;
        EXPECT_EQ(File_Kind(path), c.kind);
        EXPECT_EQ(File_Exists(path), c.exists);
    }
    EXPECT_EQ(File_Kind("/dev/null"), FileKind::Other);
    EXPECT_EQ(File_Kind(""), FileKind::Missing);
    EXPECT_FALSE(File_Exists(""));
}

TEST(FileKind, AFolderThatMayNotBeSearchedCannotTell) {
    if (geteuid() == 0) GTEST_SKIP() << "root searches every folder";
    ScratchFolder scratch("file-kind");
    const std::string closed = scratch.Path() + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    std::ofstream(closed + "/file") << "x";
    ASSERT_EQ(chmod(closed.c_str(), 0600), 0);
    EXPECT_EQ(File_Kind(closed + "/file"), FileKind::Unknown);
    EXPECT_EQ(File_Kind(closed), FileKind::Folder);
}

} // namespace
