// Movies: the text format and its refusals, recording and replaying in the
// runner (in one process and across two), a changed button found at the
// next checkpoint, and the pinned movie files that every later version
// must replay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/mapping.h"
#include "frontend/time/movie.h"
#include "frontend/time/moviesession.h"
#include "frontend/time/savestate.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/test_roms.h"
#include "tests/savestate/machine_snapshot.h"
#include "tools/runner.h"

namespace {

// Opened as binary so that no line end is translated: movies are compared byte for byte. The
// temporary stream is closed when the statement ends, so the file can be read straight after.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A run of `rom` in this process, recording or replaying.
RunResult RunRom(const std::string& rom, int64_t frames, std::vector<RunPress> presses,
              const std::string& record = "", const std::string& replay = "") {
    RunOptions options;
    options.cartridge = RomPath(rom);
    options.frames = frames;
    // Only a replay given a length of 0 or more is cut to that length. With -1 the movie decides
    // where the run ends, and the 60 set below is just a valid value that the movie's length
    // overrides.
    options.framesGiven = !replay.empty() && frames >= 0;
    if (frames < 0) options.frames = 60;
    options.presses = std::move(presses);
    options.record = record;
    options.replay = replay;
    Run_Backend().endHook = [] { FAIL() << "the program ended"; };
    RunResult result = Run_Cartridge(options);
    // The hook belongs to this run alone; left in place it would fail a later test that does not
    // expect it.
    Run_Backend().endHook = nullptr;
    return result;
}

// Each pair is a frame and the buttons held from that frame until the next pair. Right (0x80) is
// down for frames 20 to 44, and 0x50 from frame 120 is Up and Left together. Pairs past the end of
// a shorter run have no effect.
const std::vector<RunPress> kDemoPresses = {{0, 0},      {20, 0x80}, {45, 0x81}, {70, 0},
                                            {95, 0x10},  {120, 0x50}, {150, 0x08}, {152, 0},
                                            {175, 0x22}};

// A movie of the demo, recorded by the runner in this process.
std::string RecordedDemo(int64_t frames) {
    // The folder is gone when this returns. The path only turns recording on; the text comes back
    // in the result.
    ScratchFolder dir("movie");
    const RunResult r = RunRom("demo", frames, kDemoPresses, dir.Path() + "/unused.movie");
    EXPECT_TRUE(r.loaded);
    return r.recordedMovie;
}

// Loads the demo and runs no frames, which is enough to set ROM_PlacedChecksum, the checksum of
// the cartridge loaded last. It changes the machine, so call it before taking a snapshot to
// compare with.
uint32_t DemoChecksum() {
    RunRom("demo", 0, {});
    return ROM_PlacedChecksum;
}

// ---- The text ------------------------------------------------------------------

TEST(MovieText, ButtonsAreOneLetterEachInThePortsOrder) {
    // Bit n is written in column n, and a button that is up leaves a dot. 0x41 has bits 0 and 6
    // set, so A stands in the first column and L in the seventh. Case matters: s is Select and S
    // is Start.
    const struct {
        uint8_t buttons;
        const char* text;
    } cases[] = {{0x00, "........"}, {0x01, "A......."}, {0x02, ".B......"},
                 {0x04, "..s....."}, {0x08, "...S...."}, {0x10, "....U..."},
                 {0x20, ".....D.."}, {0x40, "......L."}, {0x80, ".......R"},
                 {0xFF, "ABsSUDLR"}, {0x41, "A.....L."}};
    for (const auto& c : cases)
        EXPECT_EQ(Movie_ButtonsText(c.buttons), c.text) << int(c.buttons);
}

// The second argument is the movie's length. Frame 0 counts only when it is also the end, and 180
// is a multiple of 60 but lies past the end of a movie of 130. At (120, 120) both rules meet on
// one frame.
TEST(MovieText, CheckpointsFallOnEverySixtiethFrameAndTheEnd) {
    EXPECT_TRUE(Movie_IsCheckpoint(0, 0));
    EXPECT_FALSE(Movie_IsCheckpoint(0, 130));
    EXPECT_TRUE(Movie_IsCheckpoint(60, 130));
    EXPECT_FALSE(Movie_IsCheckpoint(61, 130));
    EXPECT_TRUE(Movie_IsCheckpoint(120, 130));
    EXPECT_TRUE(Movie_IsCheckpoint(130, 130));
    EXPECT_TRUE(Movie_IsCheckpoint(120, 120));
    EXPECT_FALSE(Movie_IsCheckpoint(180, 130));
}

TEST(MovieText, ARecordedMovieReadsBackAndWritesTheSameText) {
    const std::string text = RecordedDemo(130);
    Movie movie;
    int line = 0;
    ASSERT_EQ(Movie_Read(text, DemoChecksum(), movie, line), MovieError::None) << line;
    EXPECT_EQ(movie.input.size(), 130u);
    // 130 frames give checks at 60, 120 and the end, 130. It is an ASSERT because the lines below
    // index the list.
    ASSERT_EQ(movie.checkpoints.size(), 3u);
    EXPECT_EQ(movie.checkpoints[0].frame, 60);
    EXPECT_EQ(movie.checkpoints[2].frame, 130);
    // The second pair of kDemoPresses takes effect on frame 20 itself, so 19 is the last frame
    // with nothing held.
    EXPECT_EQ(movie.input[19], 0x00);
    EXPECT_EQ(movie.input[20], 0x80);
    EXPECT_EQ(movie.input[129], 0x50);
    EXPECT_TRUE(movie.fromPowerOn);
    EXPECT_EQ(movie.cartridge, "DEMO.NES");
    std::string again;
    // Writing back what was read must give the same bytes, so nothing in the file may be lost or
    // put in another form by Movie_Read.
    Movie_Write(movie, again);
    EXPECT_EQ(again, text);
    // Diffable: one line per frame, plus the header, the state and checks.
    EXPECT_NE(text.find("\n.......R\n"), std::string::npos);
}

TEST(MovieText, AnEmptyMovieHasItsOneCheckpointAtFrameZero) {
    const std::string text = RecordedDemo(0);
    Movie movie;
    int line = 0;
    ASSERT_EQ(Movie_Read(text, DemoChecksum(), movie, line), MovieError::None) << text;
    EXPECT_TRUE(movie.input.empty());
    // Frame 0 is no checkpoint in a longer movie; here it is one because it is the end.
    ASSERT_EQ(movie.checkpoints.size(), 1u);
    EXPECT_EQ(movie.checkpoints[0].frame, 0);
}

// Each refusal names its reason, and reading touches nothing of the machine.
struct Refusal {
    const char* name;
    // Makes the bad file from a good one of 130 frames. It is a plain function pointer, so the
    // lambdas in the table cannot capture anything.
    std::string (*change)(const std::string&);
    MovieError error;
    // Only the start of the message is compared, so an entry that stops at "(line " accepts any
    // line number.
    const char* text; // what the message says
};

// Changes the first occurrence only, and returns the text as it was when there is none;
// MovieRefused asserts that something did change.
std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
    std::string s = text;
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// Cuts from the newline before the line up to, but not including, the newline after it, so the
// neighbours stay whole lines. The first line of a file cannot be removed this way, since no
// newline comes before it.
std::string LineRemoved(const std::string& text, const std::string& start) {
    const size_t at = text.find("\n" + start);
    if (at == std::string::npos) return text;
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at) + text.substr(end);
}

// Text that simply stops is Truncated, even within the first line, while text that goes on but
// breaks the format is Damaged. The first line decides between Newer and NotAMovie.
const Refusal kRefusals[] = {
    {"OtherCartridgesChecksum",
     [](const std::string& t) {
         // "cartridge-crc " is 14 characters long, so this is the first of the eight digits.
         // Overwriting exactly eight leaves the rest of the file where it was.
         const size_t at = t.find("cartridge-crc ") + 14;
         std::string s = t;
         s.replace(at, 8, "0BADF00D");
         return s;
     },
     MovieError::OtherCartridge, "it was recorded with another cartridge"},
    {"NewerVersion", [](const std::string& t) { return Replace(t, "quillaro-movie 1", "quillaro-movie 2"); },
     MovieError::Newer, "the file was written by a newer version of Quillaro"},
    {"NotAMovie", [](const std::string& t) { return "P1\n" + t; }, MovieError::NotAMovie,
     "the file is not a Quillaro movie"},
    {"CutInTheFrames", [](const std::string& t) { return t.substr(0, t.size() / 2); },
     MovieError::Truncated, "the file is incomplete (it was cut short)"},
    {"CutBeforeItsEnd", [](const std::string& t) { return t.substr(0, t.size() - 4); },
     MovieError::Truncated, "the file is incomplete (it was cut short)"},
    {"CutInTheHeader", [](const std::string& t) { return t.substr(0, 30); },
     MovieError::Truncated, "the file is incomplete (it was cut short)"},
    {"CutInTheFirstLine", [](const std::string& t) { return t.substr(0, 6); },
     MovieError::Truncated, "the file is incomplete (it was cut short)"},
    {"ALetterInTheWrongPlace",
     [](const std::string& t) { return Replace(t, "\n.......R\n", "\n......R.\n"); },
     MovieError::Damaged, "the file is damaged (line "},
    {"ACheckpointMissing", [](const std::string& t) { return LineRemoved(t, "check 60 "); },
     MovieError::Damaged, "the file is damaged (line "},
    {"ACheckpointOnTheWrongFrame",
     [](const std::string& t) { return Replace(t, "check 60 ", "check 61 "); },
     MovieError::Damaged, "the file is damaged (line "},
    {"AFrameMissing", [](const std::string& t) { return LineRemoved(t, ".......R"); },
     MovieError::Damaged, "the file is damaged (line "},
    {"AFrameCountThatIsWrong", [](const std::string& t) { return Replace(t, "frames 130", "frames 131"); },
     MovieError::Damaged, "the file is damaged (line "},
    {"AStartStateThatIsDamaged",
     [](const std::string& t) {
         std::string s = t;
         // "\nstate " is 7 characters long, so 20 lands 13 characters into the state's own text.
         // Swapping between A and B makes sure the character really changes.
         const size_t at = s.find("\nstate ") + 20;
         s[at] = s[at] == 'A' ? 'B' : 'A';
         return s;
     },
     MovieError::Damaged, "the file is damaged (line 8)"},
    {"TextAfterTheEnd", [](const std::string& t) { return t + "........\n"; }, MovieError::Damaged,
     "the file is damaged (line "},
    {"AHeaderLineMissing", [](const std::string& t) { return LineRemoved(t, "rerecords "); },
     MovieError::Damaged, "the file is damaged (line 7)"},
};

// GoogleTest finds this by its name and argument type and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class MovieRefused : public ::testing::TestWithParam<Refusal> {};

// Runs once for each entry of kRefusals. The order matters: both the recording and the checksum
// run the demo, so the snapshot is taken after them, and then only Movie_Read stands between it
// and the second one.
TEST_P(MovieRefused, WithItsReasonAndTheMachineLeftAsItWas) {
    const Refusal& c = GetParam();
    const std::string good = RecordedDemo(130);
    const uint32_t crc = DemoChecksum();
    const std::string bad = c.change(good);
    // Without this, an edit whose search text no longer occurs in the format would hand over a
    // good movie and give a misleading failure.
    ASSERT_NE(bad, good) << "the change did nothing";
    const MachineSnapshot before = MachineSnapshot::Take();
    Movie movie;
    int line = 0;
    const MovieError error = Movie_Read(bad, crc, movie, line);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Movie_ErrorText(error, line).rfind(c.text, 0), 0u)
        << Movie_ErrorText(error, line);
    EXPECT_EQ(MachineSnapshot::Take().DifferenceFrom(before), "");
}

// The generated names become part of the test names, which GoogleTest wants unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Movies, MovieRefused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

TEST(MovieRefusedByCartridge, AMovieOfOneCartridgeIsRefusedForAnother) {
    const std::string text = RecordedDemo(60);
    // Loading another cartridge changes ROM_PlacedChecksum, so the movie is refused although its
    // text is untouched.
    RunRom("joypad", 0, {});
    Movie movie;
    int line = 0;
    EXPECT_EQ(Movie_Read(text, ROM_PlacedChecksum, movie, line), MovieError::OtherCartridge);
}

// ---- Replays in the runner ------------------------------------------------------

TEST(MovieReplay, InOneProcessEndsOnTheRecordingsMachine) {
    ScratchFolder dir("movie-replay");
    const std::string path = dir.Path() + "/demo.movie";
    RunResult recorded = RunRom("demo", 200, kDemoPresses, path);
    ASSERT_TRUE(recorded.loaded);
    const MachineSnapshot atEnd = MachineSnapshot::Take(false);
    // A run in this process hands the recording back as text, so the test writes the file that the
    // replay will open.
    WriteBytes(path, recorded.recordedMovie);

    const RunResult replayed = RunRom("demo", -1, {}, "", path);
    ASSERT_EQ(replayed.movieError, "");
    // Shows that the length came from the movie, since RunRom passed on 60.
    EXPECT_EQ(replayed.frames, 200);
    EXPECT_EQ(replayed.desyncFrame, -1);
    EXPECT_EQ(MachineSnapshot::Take(false).DifferenceFrom(atEnd), "");

    // --frames less than the movie stops there, without a desync.
    const RunResult part = RunRom("demo", 75, {}, "", path);
    // 75 lies between the checkpoints at 60 and 120, so the run may end there with only the first
    // one compared.
    EXPECT_EQ(part.frames, 75);
    EXPECT_EQ(part.desyncFrame, -1);
}

// A button changed on one frame: the next checkpoint names the frame.
TEST(MovieReplay, AChangedButtonIsFoundAtTheNextCheckpoint) {
    ScratchFolder dir("movie-desync");
    const std::string path = dir.Path() + "/demo.movie";
    std::string text = RecordedDemo(200);
    // Frame 100 (the 101st frame line) holds Up; make it Up and Right.
    const size_t input = text.find("\ninput\n") + 7;
    size_t at = input;
    for (int frame = 0, lines = 0; lines < 100 + 1; ++lines) {
        if (text.compare(at, 6, "check ") == 0) --frame; // not a frame line
        at = text.find('\n', at) + 1;
        ++frame;
    }
    // Eight letters and the newline: makes sure that a frame line with Up alone was reached before
    // it is edited.
    ASSERT_EQ(text.substr(at, 9), "....U...\n");
    // The same eight characters in length, and still a valid frame line, so the movie is read
    // without complaint and only the replay can show the change.
    text.replace(at, 8, "....U..R");
    WriteBytes(path, text);
    const RunResult r = RunRom("demo", -1, {}, "", path);
    // The checkpoint at 60 comes before the changed frame and still matches; 120 is the first one
    // after frame 100.
    EXPECT_EQ(r.desyncFrame, 120);
    EXPECT_EQ(r.frames, 120) << "the run ends at the failing checkpoint";
}

TEST(MovieReplay, AcrossTwoRunsOfTheRunnerGivesTheSameStateAndPictureFiles) {
    ScratchFolder dir("movie-runs");
    const std::string d = dir.Path() + "/";
    const std::string run = ShellQuoted(QUILLARO_RUN);
    const std::string rom = " " + ShellQuoted(RomPath("sprites"));
    // Makes a state 40 frames into the game, so that the movie recorded next does not begin at
    // power-on.
    const ProcessResult start =
        RunProcess(run + " --frames 40 --press 0:start --save-state " + d + "start.state" + rom);
    ASSERT_EQ(start.status, 0) << start.output;
    // Recorded from a state, with presses, and the state and picture kept.
    const ProcessResult recorded = RunProcess(
        run + " --load-state " + d + "start.state --frames 150 --press 0:left --press 33:up,a" +
        " --press 90: --press 91:right --record " + d + "m.movie --save-state " + d +
        "a.state --png " + d + "a.png --double-buffer --png-hidden " + d + "a-hidden.png" + rom);
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    const ProcessResult replayed =
        RunProcess(run + " --replay " + d + "m.movie --save-state " + d + "b.state --png " + d +
                   "b.png --double-buffer --png-hidden " + d + "b-hidden.png" + rom);
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    EXPECT_NE(replayed.output.find("frames=150 "), std::string::npos) << replayed.output;
    const std::string a = FileBytes(d + "a.state");
    // Two empty strings would compare equal and hide a file that was never written.
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == FileBytes(d + "b.state")) << "the final state files differ";
    EXPECT_TRUE(FileBytes(d + "a.png") == FileBytes(d + "b.png"));
    EXPECT_TRUE(FileBytes(d + "a-hidden.png") == FileBytes(d + "b-hidden.png"));
    EXPECT_NE(FileBytes(d + "m.movie").find("\nstart state\n"), std::string::npos);
}

TEST(MovieReplay, ADesyncEndsTheRunnerWithStatusThreeNamingTheFrame) {
    ScratchFolder dir("movie-status");
    const std::string d = dir.Path() + "/";
    const std::string run = ShellQuoted(QUILLARO_RUN);
    const std::string rom = " " + ShellQuoted(RomPath("demo"));
    // 130 frames are enough for the file to hold a check at 120, which is the one changed below.
    ASSERT_EQ(RunProcess(run + " --frames 130 --press 10:right --record " + d + "m.movie" + rom)
                  .status,
              0);
    std::string text = FileBytes(d + "m.movie");
    const size_t check = text.find("check 120 ");
    ASSERT_NE(check, std::string::npos);
    // "check 120 " is 10 characters long, so this is the first digit of the recorded checksum.
    // Changing it to another digit keeps the line readable: the movie is accepted, the game runs
    // as recorded, and only the comparison at frame 120 fails.
    text[check + 10] = text[check + 10] == '0' ? '1' : '0';
    WriteBytes(d + "m.movie", text);
    const ProcessResult r = RunProcess(run + " --replay " + d + "m.movie" + rom);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("desync at frame 120: the machine differs from the recording"),
              std::string::npos)
        << r.output;
}

TEST(MovieReplay, ARefusedMovieEndsTheRunnerWithStatusTwoAndItsReason) {
    ScratchFolder dir("movie-refused");
    const std::string d = dir.Path() + "/";
    const std::string run = ShellQuoted(QUILLARO_RUN);
    ASSERT_EQ(RunProcess(run + " --frames 30 --record " + d + "m.movie " +
                         ShellQuoted(RomPath("demo")))
                  .status,
              0);
    const ProcessResult r = RunProcess(run + " --replay " + d + "m.movie --save-state " + d +
                                       "s.state " + ShellQuoted(RomPath("joypad")));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("the movie was not played: it was recorded with another cartridge"),
              std::string::npos)
        << r.output;
    // The movie is refused before the run, so the state asked for on the same command line must
    // not be written either.
    EXPECT_FALSE(std::filesystem::exists(d + "s.state"));
    const ProcessResult missing =
        RunProcess(run + " --replay " + d + "none.movie " + ShellQuoted(RomPath("demo")));
    // A file that cannot be found ends with the same status as a refused one; the text tells them
    // apart.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("no such file"), std::string::npos) << missing.output;
}

TEST(MovieReplay, OptionsThatAMovieHoldsItselfAreRefusedBesideIt) {
    // Each of these would set the start, the input or the recording, which the movie given to
    // --replay already settles.
    for (const char* extra : {"--record x.movie", "--load-state x.state", "--press 3:a"}) {
        RunOptions options;
        bool help = false;
        std::string error;
        std::vector<std::string> args = {"--replay", "m.movie"};
        std::string e = extra;
        // Splits the text at its first space into the option and its value, since the parser takes
        // them as separate arguments. Only the parsing is tested, so none of the named files has
        // to exist.
        args.push_back(e.substr(0, e.find(' ')));
        args.push_back(e.substr(e.find(' ') + 1));
        args.push_back("demo.nes");
        EXPECT_FALSE(Run_ParseArguments(args, options, help, error)) << extra;
        EXPECT_NE(error.find("--replay cannot be combined with"), std::string::npos) << error;
    }
}

// ---- Pinned movies ---------------------------------------------------------------

struct Pinned {
    const char* file;
    const char* rom;
    // The length the file was recorded with, which the replay must reach without being told it.
    int64_t frames;
};

void PrintTo(const Pinned& c, std::ostream* os) {
    *os << c.file;
}

// Replays movie files kept with the tests, so a change in the emulation or in the format shows up
// against recordings made earlier and not only against ones made by the same build.
class PinnedMovie : public ::testing::TestWithParam<Pinned> {};

TEST_P(PinnedMovie, ReplaysToItsLastCheckpointAndReadsBackAsWritten) {
    const Pinned& c = GetParam();
    const std::string path = std::string(QUILLARO_MOVIE_DATA) + "/" + c.file;
    const RunResult r = RunRom(c.rom, -1, {}, "", path);
    // Checked first, because a refused movie never runs and the numbers below would then mean
    // nothing.
    ASSERT_EQ(r.movieError, "");
    EXPECT_EQ(r.desyncFrame, -1);
    EXPECT_EQ(r.frames, c.frames);
    // The format itself stays as it was written.
    Movie movie;
    int line = 0;
    const std::string text = FileBytes(path);
    // The replay above has just loaded this movie's cartridge, so the global checksum is the right
    // one to read it with.
    ASSERT_EQ(Movie_Read(text, ROM_PlacedChecksum, movie, line), MovieError::None) << line;
    std::string again;
    Movie_Write(movie, again);
    EXPECT_EQ(again, text);
}

// The cartridge's name serves as the test name because file names hold dashes and dots, which are
// not allowed there. A second movie of the same cartridge would need a different naming, as the
// names must be unique.
INSTANTIATE_TEST_SUITE_P(Version1, PinnedMovie,
                         ::testing::Values(Pinned{"demo-v1.movie", "demo", 200},
                                           Pinned{"joypad-v1.movie", "joypad", 130},
                                           Pinned{"sprites-from-state-v1.movie", "sprites", 75}),
                         [](const ::testing::TestParamInfo<Pinned>& info) {
                             return std::string(info.param.rom);
                         });

} // namespace
