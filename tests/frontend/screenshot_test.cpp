// "Save Screenshot": the file's name, place and pixels, that nothing already
// there is ever replaced, the note over the picture, the message on failure,
// and that a running machine goes on either way.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/loadrom.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/video/note.h"
#include "frontend/video/screenshot.h"
#include "platform/png.h"
#include "tests/frontend/frontend_fixture.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-25 15:30:12 UTC.
constexpr std::time_t kChristmas = 1798212612;

// Fixes what a screenshot depends on: the clock, the time zone, the pictures folder, the
// cartridge's name and the picture itself, so that names and pixels can be compared exactly. These
// settings are global to the process, so TearDown restores or clears them.
class ScreenshotTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        // Copied now, because the setenv below may invalidate the pointer getenv returned.
        if (tz) oldTz_ = tz;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ; TearDown needs the same call after putting
        // the old one back.
        tzset();
        caption_ = Emu.Caption();
        Note_Hide();
        // Only named here, not made: a test that needs the folder beforehand makes it, and
        // otherwise the command has to.
        pictures = dir + "/Pictures";
        // The function reads the member through this at each call, so it must be taken out again
        // before the fixture is destroyed.
        Screenshot_SetPicturesFolder([this] { return pictures; });
        Screenshot_SetClock([] { return kChristmas; });
        // The file names expected below start with this name less its ending.
        ROM_LoadedName = "NES15-NTSC.NES";
        // A picture with every pixel its own, edges included.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x)
                Pant[0].SetPixel(x, y, RGB(x, y, (x * 7 + y * 3) & 0xFF));
    }
    void TearDown() override {
        Screenshot_SetPicturesFolder(nullptr);
        Screenshot_SetClock(nullptr);
        ROM_LoadedName.clear();
        Pant[0].Clear();
        Emu.SetCaption(caption_);
        Note_Hide();
        // A TZ that was not set is removed rather than set to an empty text, which is a different
        // setting.
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        FrontendTest::TearDown();
    }

    std::string Shots() const { return pictures + "/Quillaro"; }
    // The file's bytes, or a fixed text for a folder, which has none to read. A missing file and
    // an empty one both give an empty string, so a caller that must tell them apart also asks
    // whether the path exists.
    static std::string Contents(const std::string& path) {
        if (fs::is_directory(path)) return "a folder";
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The first pixel where the file differs from Pant[0], or "" when none.
    static std::string DifferenceFromScreen(const std::string& path) {
        PngImage image;
        std::string error;
        if (!Png_Read(path, image, error)) return "unreadable: " + error;
        // The size comes first, since the loop below indexes a full 256 x 240 picture. Pixels lie
        // row by row: (3, 2) is at 2 * 256 + 3 = 515.
        if (image.width != 256 || image.height != 240)
            return "size " + std::to_string(image.width) + " x " + std::to_string(image.height);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x)
                if (image.pixels[size_t(y) * 256 + x] != Pant[0].Pixel(x, y))
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return {};
    }

    std::string pictures;

  private:
    bool hadTz_ = false;
    std::string oldTz_;
    std::string caption_;
};

// One file name to build: the cartridge's recorded name and the number of the attempt go in, the
// whole name comes out. Attempt 1 adds nothing; later ones add their number, as in "-2".
struct NameCase {
    const char* what;
    std::string cartridge;
    int attempt;
    std::string expected;
};
// Named in test output by what it is, not by its bytes (padding included).
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class ScreenshotName : public ScreenshotTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ScreenshotName, IsTheCartridgeAndTheTime) {
    const NameCase& c = GetParam();
    // The fixture pins TZ to UTC, so the expected 153012 does not depend on the host's zone.
    EXPECT_EQ(Screenshot_FileName(c.cartridge, kChristmas, c.attempt), c.expected) << c.what;
}

// Longer than the 200 bytes a name may keep.
const std::string kLong(300, 'L');
// 199 ASCII bytes and then a two-byte letter across the 200-byte cut.
const std::string kLongAccent = std::string(199, 'a') + "\xC3\xA9" + "zz.NES";

// The name is cleaned before the time is added. Each control character becomes an underscore, so
// "A\tB\nC\x7F" gives "A_B_C_", and so does a leading dot, which would hide the file. In the last
// case 200 bytes would end on \xC3 without its \xA9, so the whole letter goes and 199 bytes stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotName,
    ::testing::Values(
        NameCase{"as the browser records it", "NES15-NTSC.NES", 1,
                 "NES15-NTSC-20261225-153012.png"},
        NameCase{"a lower-case ending", "game.nes", 1, "game-20261225-153012.png"},
        NameCase{"only the last ending goes", "A.B.NES", 1, "A.B-20261225-153012.png"},
        NameCase{"another ending stays", "DEMO.BIN", 1, "DEMO.BIN-20261225-153012.png"},
        NameCase{"no cartridge", "", 1, "Quillaro-20261225-153012.png"},
        NameCase{"a name that is only the ending", ".NES", 1, "Quillaro-20261225-153012.png"},
        NameCase{"second try", "NES15-NTSC.NES", 2, "NES15-NTSC-20261225-153012-2.png"},
        NameCase{"twelfth try", "X.NES", 12, "X-20261225-153012-12.png"},
        NameCase{"control characters", "A\tB\nC\x7F.NES", 1, "A_B_C_-20261225-153012.png"},
        NameCase{"not hidden", ".HIDDEN.NES", 1, "_HIDDEN-20261225-153012.png"},
        NameCase{"UTF-8 stays", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.NES", 1,
                 "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0-20261225-153012.png"},
        NameCase{"a long name is cut", kLong + ".NES", 1,
                 std::string(200, 'L') + "-20261225-153012.png"},
        NameCase{"cut between characters", kLongAccent, 1,
                 std::string(199, 'a') + "-20261225-153012.png"}));

TEST_F(ScreenshotTest, WritesTheWholeShownPictureIntoANewFolder) {
    // SetUp made neither Pictures nor the folder inside it, so this click has to make both.
    Menu_Video_Screenshot_Click();
    const std::string file = Shots() + "/NES15-NTSC-20261225-153012.png";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(DifferenceFromScreen(file), "");
    EXPECT_TRUE(backend.messages.empty());
    // Nothing else is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(Shots()), fs::directory_iterator()), 1);
}

// The note over the picture names the file until its time is up; the
// caption stays as designed throughout.
TEST_F(ScreenshotTest, NotesTheFileOverThePictureForAWhile) {
    const std::string designed = Emu.Caption();
    Menu_Video_Screenshot_Click();
    EXPECT_TRUE(Emu.lblnote.Visible());
    EXPECT_EQ(Emu.lblnote.Caption(), "Saved NES15-NTSC-20261225-153012.png");
    EXPECT_EQ(Emu.Caption(), designed);
    // The backend records a timer instead of running it, so the test decides when the time is up.
    ASSERT_EQ(backend.timers.size(), 1u);
    EXPECT_EQ(backend.timers[0].milliseconds, kNoteMilliseconds);
    backend.RunTimers();
    EXPECT_FALSE(Emu.lblnote.Visible());
    EXPECT_EQ(Emu.Caption(), designed);
}

// A later note restarts the time: an earlier note's timer hides nothing.
// Save states and screenshots share the one note.
struct NoteCase {
    const char* what;
    // A plain function pointer: the lambdas in the cases capture nothing and convert to it.
    void (*first)();
    std::string firstText;
};
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.what; }

class ScreenshotNoteAfter : public ScreenshotTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ScreenshotNoteAfter, KeepsTheNoteUntilItsOwnTimeIsUp) {
    const NoteCase& c = GetParam();
    c.first();
    EXPECT_EQ(Emu.lblnote.Caption(), c.firstText);
    ASSERT_EQ(backend.timers.size(), 1u);
    Menu_Video_Screenshot_Click();
    // Searching backwards from position 0 tests for a beginning. If the first note was a
    // picture's, that picture holds the name for this second of the stopped clock and the next one
    // gets "-2"; after a state note the plain name is still free.
    const std::string second = c.firstText.rfind("Saved ", 0) == 0
                                   ? "Saved NES15-NTSC-20261225-153012-2.png"
                                   : "Saved NES15-NTSC-20261225-153012.png";
    EXPECT_EQ(Emu.lblnote.Caption(), second);
    ASSERT_EQ(backend.timers.size(), 2u);
    // The first note's time is up: the second note stays.
    auto first = std::move(backend.timers[0].action);
    // Called from a local variable, so the action stays alive even if the call changes the
    // backend's list of timers.
    first();
    EXPECT_TRUE(Emu.lblnote.Visible());
    EXPECT_EQ(Emu.lblnote.Caption(), second);
    // The latest note's own timer does hide it, so the note is not simply left up for good.
    backend.timers[1].action();
    EXPECT_FALSE(Emu.lblnote.Visible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotNoteAfter,
    ::testing::Values(NoteCase{"a second picture", [] { Menu_Video_Screenshot_Click(); },
                               "Saved NES15-NTSC-20261225-153012.png"},
                      // As the save-state commands show theirs.
                      NoteCase{"a state note", [] { Note_Show("State 3 saved"); },
                               "State 3 saved"}));

// The other way round: a state note after a picture's replaces it and
// keeps its own time.
TEST_F(ScreenshotTest, AStateNoteAfterAPictureTakesOver) {
    Menu_Video_Screenshot_Click();
    Note_Show("State 3 loaded");
    EXPECT_EQ(Emu.lblnote.Caption(), "State 3 loaded");
    // The picture's timer is still pending beside the new one; when it runs out it must find that
    // the note is no longer its own.
    ASSERT_EQ(backend.timers.size(), 2u);
    auto first = std::move(backend.timers[0].action);
    first();
    EXPECT_TRUE(Emu.lblnote.Visible());
    backend.timers[1].action();
    EXPECT_FALSE(Emu.lblnote.Visible());
}

// Hidden at once, a timer still running does not hide a note shown later.
TEST_F(ScreenshotTest, HidingEndsTheNoteAndItsTimer) {
    Menu_Video_Screenshot_Click();
    Note_Hide();
    EXPECT_FALSE(Emu.lblnote.Visible());
    Note_Show("State 1 saved");
    // Note_Hide left this timer in the list. It runs out while the newer note is shown, so hiding
    // must have ended its claim too.
    auto first = std::move(backend.timers[0].action);
    first();
    EXPECT_TRUE(Emu.lblnote.Visible());
    EXPECT_EQ(Emu.lblnote.Caption(), "State 1 saved");
}

// Whatever holds the name already stays as it was, and the picture takes
// the next free name.
struct TakenCase {
    const char* what;
    // Puts something at path, the first name the command will try. The other path lies outside the
    // pictures folder and serves as the target of links.
    void (*make)(const std::string& path, const std::string& elsewhere);
};
void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.what; }

class ScreenshotTaken : public ScreenshotTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(ScreenshotTaken, IsNeverReplaced) {
    fs::create_directories(Shots());
    const std::string first = Shots() + "/NES15-NTSC-20261225-153012.png";
    const std::string elsewhere = dir + "/elsewhere.png";
    GetParam().make(first, elsewhere);
    // is_symlink looks at the link itself, while exists and streams follow it. For a link the
    // stored target is therefore compared, and the file at its far end is checked separately.
    const bool wasLink = fs::is_symlink(first);
    const std::string before = wasLink ? fs::read_symlink(first).string() : Contents(first);
    // Kept apart from the contents, which are empty for a missing file too: a picture written
    // through a link to nothing would show up here as a new file.
    const bool elsewhereExisted = fs::exists(elsewhere);
    const std::string elsewhereBefore = Contents(elsewhere);

    Menu_Video_Screenshot_Click();

    // The text after << is evaluated only when the check fails, so an empty list is not indexed.
    EXPECT_TRUE(backend.messages.empty()) << backend.messages[0].text;
    EXPECT_EQ(wasLink ? fs::read_symlink(first).string() : Contents(first), before);
    EXPECT_EQ(fs::exists(elsewhere), elsewhereExisted);
    EXPECT_EQ(Contents(elsewhere), elsewhereBefore);
    // The second name must hold the complete picture, not just exist.
    EXPECT_EQ(DifferenceFromScreen(Shots() + "/NES15-NTSC-20261225-153012-2.png"), "");
}

// What counts is whether the name is in use, not whether it leads to a readable file. An empty
// file has no contents to lose but still holds its name, and a link to nothing looks missing to a
// check that follows links.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotTaken,
    ::testing::Values(
        TakenCase{"a file", [](const std::string& p,
                               const std::string&) { std::ofstream(p) << "an earlier picture"; }},
        TakenCase{"an empty file", [](const std::string& p,
                                      const std::string&) { std::ofstream{p}; }},
        TakenCase{"a link to a file elsewhere",
                  [](const std::string& p, const std::string& e) {
                      std::ofstream(e) << "not ours";
                      fs::create_symlink(e, p);
                  }},
        TakenCase{"a link to nothing yet",
                  [](const std::string& p, const std::string& e) { fs::create_symlink(e, p); }},
        TakenCase{"a folder", [](const std::string& p,
                                 const std::string&) { fs::create_directory(p); }}));

TEST_F(ScreenshotTest, ManyInOneSecondAllGetTheirOwnFile) {
    // The clock stands still, so all five ask for the same name: the first gets it plain, the
    // others get -2 to -5.
    for (int i = 0; i < 5; ++i)
        Menu_Video_Screenshot_Click();
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_TRUE(fs::exists(Shots() + "/NES15-NTSC-20261225-153012.png"));
    for (int n = 2; n <= 5; ++n)
        EXPECT_TRUE(fs::exists(Shots() + "/NES15-NTSC-20261225-153012-" + std::to_string(n) +
                               ".png"))
            << n;
}

// One way for saving to fail, with the path the message has to name and the reason it has to give.
struct FailureCase {
    const char* what;
    // Sets up the failure; returns the path the message must name.
    std::string (*make)(ScreenshotTest& t, const std::string& pictures);
    // Need only occur somewhere in the message, so a case can give just the part that matters.
    const char* reason;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class ScreenshotFailure : public ScreenshotTest, public ::testing::WithParamInterface<FailureCase> {
  public:
    std::string& Pictures() { return pictures; }
};

TEST_P(ScreenshotFailure, ShowsThePathAndTheReasonAndChangesNothing) {
    const FailureCase& c = GetParam();
    // Runs before the command and may replace the fixture's pictures folder function, as the last
    // case does.
    const std::string named = c.make(*this, pictures);
    const std::string caption = Emu.Caption();

    Menu_Video_Screenshot_Click();

    ASSERT_EQ(backend.messages.size(), 1u) << c.what;
    const HeadlessBackend::Message& m = backend.messages[0];
    EXPECT_EQ(m.caption, "Quillaro");
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    // Position 0 means the message begins with this text; the reason is looked for separately
    // below.
    EXPECT_EQ(m.text.rfind("The screenshot could not be saved:\n" + named + "\n\n", 0), 0u)
        << m.text;
    EXPECT_NE(m.text.find(c.reason), std::string::npos) << m.text;
    EXPECT_EQ(Emu.Caption(), caption);
    EXPECT_FALSE(Emu.lblnote.Visible());
    // No timer was started either, so no note was shown and then hidden again.
    EXPECT_TRUE(backend.timers.empty());
}

// A file stands in the way at two depths: as Quillaro itself, and as the pictures folder above it.
// Both must name the full folder path. With no pictures folder known there is no real path to
// name, so the message shows the usual place under the home folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotFailure,
    ::testing::Values(
        FailureCase{"Quillaro is a file",
                    [](ScreenshotTest&, const std::string& p) {
                        // The parent has to be real here, so that only its last part, Quillaro, is
                        // in the way.
                        fs::create_directories(p);
                        std::ofstream(p + "/Quillaro") << "a file";
                        return p + "/Quillaro";
                    },
                    "The folder cannot be made: Not a directory"},
        FailureCase{"the pictures folder lies under a file",
                    [](ScreenshotTest&, const std::string& p) {
                        std::ofstream(p) << "a file";
                        return p + "/Quillaro";
                    },
                    "Not a directory"},
        FailureCase{"no home folder",
                    [](ScreenshotTest&, const std::string&) {
                        Screenshot_SetPicturesFolder([] { return std::string(); });
                        return std::string("~/Pictures/Quillaro");
                    },
                    "No pictures folder is known"}));

// The name was taken, then the picture could not be written (here the
// file-size limit stops it): the empty file made to take the name goes too.
TEST_F(ScreenshotTest, APictureThatCannotBeWrittenLeavesNothing) {
    // Made beforehand, so the failure comes from writing the picture and the count at the end
    // covers only what the command left.
    fs::create_directories(Shots());
    const std::string file = Shots() + "/NES15-NTSC-20261225-153012.png";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with EFBIG instead, whose text is the "File too large" expected below.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only the soft limit is lowered; the hard one stays, so the old value can be put back without
    // privileges. The file can still be created, but 64 bytes are far too few for the picture.
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    Menu_Video_Screenshot_Click();
    // Lifted before the checks, so that nothing else this process writes runs into the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text,
              "The screenshot could not be saved:\n" + file + "\n\nFile too large");
    EXPECT_EQ(std::distance(fs::directory_iterator(Shots()), fs::directory_iterator()), 0);
}

// Whatever the umask, even one that takes the owner's own write bit, the
// picture is saved and has the mode the umask gives a new file. A folder made
// under a mask that takes the owner's write or search bit cannot take a file
// (but for root), so there the folders are those an earlier screenshot made.
class ScreenshotUmask : public ScreenshotTest, public ::testing::WithParamInterface<mode_t> {
  protected:
    void SetUp() override {
        ScreenshotTest::SetUp();
        if (GetParam() & 0300) fs::create_directories(Shots());
        old_ = umask(GetParam());
    }
    void TearDown() override {
        umask(old_);
        ScreenshotTest::TearDown();
    }

  private:
    mode_t old_ = 022;
};

TEST_P(ScreenshotUmask, GivesThePictureItsModeAndStopsNothing) {
    // The mask also bears on the folder the command makes: 0277 takes the owner's write bit from a
    // plain new folder, leaving 0500, yet the picture must still get into it.
    Menu_Video_Screenshot_Click();
    ASSERT_TRUE(backend.messages.empty()) << backend.messages[0].text;
    const std::string file = Shots() + "/NES15-NTSC-20261225-153012.png";
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // 07777 drops the file type from the mode. A new file asks for 0666, so mask 022 leaves 0644
    // and mask 0277 leaves 0400.
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~GetParam()) << std::oct << GetParam();
    EXPECT_EQ(DifferenceFromScreen(file), "");
    EXPECT_EQ(Emu.lblnote.Caption(), "Saved NES15-NTSC-20261225-153012.png");
}

// The last three masks take the owner's write bit. None takes the owner's read bit, which the test
// needs to read the picture back.
INSTANTIATE_TEST_SUITE_P(Masks, ScreenshotUmask,
                         ::testing::Values(mode_t{022}, mode_t{077}, mode_t{0}, mode_t{0200},
                                           mode_t{0222}, mode_t{0277}),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             char name[16];
                             // Test names may hold only letters, digits and underscores; three
                             // octal digits keep mask 0 readable as umask000.
                             std::snprintf(name, sizeof name, "umask%03o", unsigned(info.param));
                             return std::string(name);
                         });

// The machine runs on after the command, whether the picture was saved or not.
TEST_F(ScreenshotTest, ARunningMachineGoesOnEitherWay) {
    // Saving first, then failing: the second round replaces the pictures folder with a file, and
    // TearDown clears the function.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "saving");
        // The backend serves both rounds, and each counts its own messages.
        backend.messages.clear();
        if (fails) {
            std::ofstream(dir + "/not-a-folder") << "x";
            Screenshot_SetPicturesFolder([this] { return dir + "/not-a-folder"; });
        }
        StartedWithIdleProgram();
        int bands = 0, bandsAfter = 0;
        bool taken = false;
        // Counts bands from the start and, separately, those run since the command was given.
        BandHook() = [&](int) {
            ++bands;
            if (taken) ++bandsAfter;
        };
        backend.onPump = [&] {
            // Given from the event pump in the middle of a run, as a user's click would be. The
            // flag is needed because the loop can pump more than once at the same band count, and
            // a second picture would be taken.
            if (bands == 40 && !taken) {
                taken = true;
                Menu_Video_Screenshot_Click();
            }
            // StopRequest guards against a second Pause at the same count, since that command also
            // resumes a paused machine.
            if (bandsAfter == 100 && !StopRequest) Menu_Emu_Pause_Click();
        };
        // Returns only when the run ends. Had the command stopped the machine, the count checked
        // below would fall short of 100.
        Menu_Emu_Start_Click();
        EXPECT_TRUE(taken);
        // The pause ends the run at the end of its band.
        EXPECT_GE(bandsAfter, 100);
        EXPECT_EQ(backend.messages.size(), fails ? 1u : 0u);
        EXPECT_TRUE(RomReady);
        // Both hooks refer to variables of this round, so they are removed before those go out of
        // scope.
        backend.onPump = nullptr;
        BandHook() = nullptr;
    }
}

} // namespace
