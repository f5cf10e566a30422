// quillaro-run as a user meets it: its help, its answers to bad arguments,
// failed loads and programs that end on a message, its screenshots and its
// last line. The button and argument parsing is also checked in-process.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/manual_page.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "platform/png.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

// Starts the built runner as a child process and judges it by its exit status, its printed text
// and the files it leaves; the argument parser, the status line, the pixel hash and Run_Cartridge
// are called inside the test process instead. Tables of cases feed the two parameterized suites,
// and the other tests build their own command lines. Files go to fixed names under kScratch or to
// a ScratchFolder. Order matters within a test: an image, state or recording has to exist before
// the run that reads it, and old pictures are removed before the run that should write them.
const std::string kRunner = QUILLARO_RUN;
const std::string kRomDir = QUILLARO_ROM_DIR;
// One folder in the build tree shared by several tests and kept between runs, so each test needs
// file names of its own and clears what an earlier run may have left. No test may create
// no-such.nes or the folder "no" here: their absence is what some cases rely on.
const std::string kScratch = QUILLARO_BINARY_DIR "/tests/tools/scratch";

// The arguments are pasted into a shell command as they stand, so the shell splits them into words
// and obeys redirections in them. A path has to be quoted by the caller.
ProcessResult RunTool(const std::string& args) {
    return RunProcess(ShellQuoted(kRunner) + " " + args);
}

// The result is already quoted for the shell. Run_ParseArguments and execl see no shell, so calls
// to them build the plain path from kRomDir instead.
std::string Rom(const std::string& name) {
    return ShellQuoted(kRomDir + "/" + name);
}

// Group 1 is the frame count. Tests match it against a whole last line to check the form, for
// example "frames=45 seconds=0.012000 fps=3750.0", or search the whole output for it to show that
// no run was reported.
const std::regex kStatusLine(R"(frames=(\d+) seconds=\d+\.\d{6} fps=\d+\.\d)");

TEST(RunnerHelp, DocumentsEveryOptionAndTheExitStatus) {
    for (const char* flag : {"--help", "-h"}) {
        const ProcessResult r = RunTool(flag);
        EXPECT_EQ(r.status, 0) << flag;
        // Each text is sought as a substring, so the help may be laid out anew as long as these
        // spellings stay.
        for (const char* text :
             {"Usage: quillaro-run", "--frames N", "--frameskip N", "--double-buffer", "--mask",
              "--press FRAME:BUTTONS", "--png FILE", "--png-hidden FILE", "a, b, select, start",
              "frames=N seconds=S fps=F", "Exit status", "--real-speed", "--version"})
            EXPECT_NE(r.output.find(text), std::string::npos) << flag << " lacks " << text;
    }
}

TEST(RunnerHelp, VersionPrintsTheProgramAndItsVersion) {
    const ProcessResult r = RunTool("--version");
    EXPECT_EQ(r.status, 0);
    // The whole output is compared, newline included, so a new version number has to be entered
    // here too.
    EXPECT_EQ(r.output, "Quillaro 1.0.8\n");
}

// Paced, 12 frames cannot end before the twelfth frame's time; unpaced they
// take far less on any machine that runs the suite.
TEST(RunnerOutput, RealSpeedPacesTheFrames) {
    const ProcessResult r = RunTool("--real-speed --frames 12 " + Rom("demo.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::smatch m;
    const std::string last = LastLine(r.output);
    const std::regex seconds(R"(frames=12 seconds=(\d+\.\d{6}) fps=\d+\.\d)");
    ASSERT_TRUE(std::regex_match(last, m, seconds)) << last;
    // Twelve frames come to about 0.199671 seconds. The 1e-6 allows for the printed value being
    // rounded to six decimals. There is no upper bound, since a busy machine may take longer.
    EXPECT_GE(std::stod(m[1].str()), 12 * 655171.0 / 39375000.0 - 1e-6);
}

// One command line that has to be turned down. The args are shell text, so "--press 5:a,,b x.nes"
// reaches the runner as three arguments.
struct BadArguments {
    const char* args;
    const char* reason; // part of the one-line complaint
};

// GoogleTest finds this by its parameter's type, so it has to stay in that type's namespace. It
// makes a failing case show its command line.
void PrintTo(const BadArguments& c, std::ostream* os) {
    *os << c.args;
}

class RunnerBadArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(RunnerBadArguments, ExplainsAndShowsTheUsage) {
    const BadArguments& c = GetParam();
    const ProcessResult r = RunTool(c.args);
    EXPECT_EQ(r.status, 1);
    // Position 0 means the complaint comes first, with nothing printed ahead of it.
    EXPECT_EQ(r.output.find("quillaro-run: "), 0u) << r.output;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Usage: quillaro-run"), std::string::npos) << r.output;
    EXPECT_FALSE(std::regex_search(r.output, kStatusLine)) << "nothing may run";
}

// The x.nes of these rows need not exist: arguments are judged before any load, which is why the
// status is 1 and not the 2 of a failed load. Limits belong to the option: 40000 is a whole number
// but still refused for --frameskip, and -1 is refused for --frames while --frameskip takes -3 in
// a later test. Test names come from the row's index, so a row put in the middle renames those
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerBadArguments,
    ::testing::Values(BadArguments{"", "no cartridge given"},
                      BadArguments{"--frames 10", "no cartridge given"},
                      BadArguments{"x.nes --frames", "--frames needs a value"},
                      BadArguments{"--frames -1 x.nes", "--frames needs a whole number"},
                      BadArguments{"--frames 1e3 x.nes", "--frames needs a whole number"},
                      BadArguments{"--frames ten x.nes", "--frames needs a whole number"},
                      BadArguments{"--frameskip 40000 x.nes", "--frameskip needs a whole number"},
                      BadArguments{"--press 30 x.nes", "--press needs FRAME:BUTTONS"},
                      BadArguments{"--press x:a x.nes", "bad frame number"},
                      BadArguments{"--press -5:a x.nes", "bad frame number"},
                      BadArguments{"--press 5:jump x.nes", "unknown button"},
                      BadArguments{"--press 5:a,,b x.nes", "unknown button"},
                      BadArguments{"--press 5:jump x.nes",
                                   "\"5:jump\" (a, b, select, start, up, down, left, right)"},
                      BadArguments{"--mask=on x.nes", "--mask takes no value"},
                      BadArguments{"--png= x.nes", "--png needs a file name"},
                      BadArguments{"--fast x.nes", "unknown option --fast"},
                      BadArguments{"a.nes b.nes", "more than one cartridge"},
                      BadArguments{"-- a.nes b.nes", "more than one cartridge"},
                      BadArguments{"--png a.png --png b.png x.nes", "--png given twice"},
                      BadArguments{"--png-hidden a.png --png-hidden=b.png x.nes",
                                   "--png-hidden given twice"},
                      BadArguments{"--load-state a.state --load-state b.state x.nes",
                                   "--load-state given twice"},
                      BadArguments{"--save-state=a.state --save-state b.state x.nes",
                                   "--save-state given twice"}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// One run that has to end with status 2. The args are a function so that an image is written when
// its test runs, not when the table is built. The name is also the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct Refusal {
    const char* name;
    std::function<std::string()> args; // may first write the image it names
    std::string line;                  // "caption: text" as printed
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class RunnerRefusal : public ::testing::TestWithParam<Refusal> {};

// A load that fails, and a program that ends on a message, print the
// message's caption and text and exit with status 2.
TEST_P(RunnerRefusal, PrintsTheMessageAndExits2) {
    const Refusal& c = GetParam();
    const ProcessResult r = RunTool(c.args());
    EXPECT_EQ(r.status, 2) << r.output;
    // Only the last line is compared, so the runner may print other lines before the message.
    EXPECT_EQ(LastLine(r.output), c.line);
}

// Replaces any earlier file of that name and returns the path unquoted. The stream is a temporary
// that closes at the end of its statement, so the file is complete before the runner opens it.
std::string WriteImage(const std::string& name, std::vector<unsigned char> bytes) {
    fs::create_directories(kScratch);
    const std::string path = kScratch + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// An image with one program bank and one character bank whose header is
// otherwise as given.
std::vector<unsigned char> Image(unsigned char flags6, const char* signature = "NES\x1A") {
    // The size has to agree with the two bank counts set below: 16 + 16384 + 8192 = 24592 bytes.
    std::vector<unsigned char> image(16 + 16384 + 8192, 0);
    // Exactly four characters are copied, so a signature passed in has to have at least four.
    std::copy(signature, signature + 4, image.begin());
    image[4] = 1;
    image[5] = 1;
    image[6] = flags6;
    return image;
}

// In an iNES header the high half of byte 6 is the low half of the mapper number, so 0x10 asks for
// mapper 1. The three fault.nes rows share one cartridge, and the button held from frame 0 picks
// the end: none gives the ADC message, b the SBC one and a the opcode one. File names appear in
// capitals in the message, and \xC3\xA3 is the UTF-8 form of "ã".
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerRefusal,
    ::testing::Values(
        Refusal{"missing_file", [] { return ShellQuoted(kScratch + "/no-such.nes"); },
                "Sorry: Error Opening (NO-SUCH.NES), please check this file!."},
        Refusal{"bad_signature",
                [] { return ShellQuoted(WriteImage("lower.nes", Image(0, "nes\x1A"))); },
                "Sorry: Error Opening (LOWER.NES), please check this file!."},
        Refusal{"mapper_1", [] { return ShellQuoted(WriteImage("mmc1.nes", Image(0x10))); },
                "Not yet...: Mapper Not Supported in this release, this game will not run!"},
        Refusal{"decimal_adc", [] { return Rom("fault.nes"); },
                "Quillaro: Not Implemented decimal ADC"},
        Refusal{"decimal_sbc", [] { return "--press 0:b " + Rom("fault.nes"); },
                "Quillaro: Not implemented decimal SBC"},
        Refusal{"unlisted_opcode", [] { return "--press 0:a " + Rom("fault.nes"); },
                "Quillaro: Oh my god ! O opcode: 2 tipo, ainda n\xC3\xA3o foi "
                "reconhecido/emulado, e n\xC3\xA3o funciona ..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerOutput, LastLineCountsTheFramesRun) {
    // 0 checks that a run without frames still succeeds and prints its status line.
    for (const char* frames : {"0", "1", "45"}) {
        const ProcessResult r = RunTool(std::string("--frames ") + frames + " " + Rom("demo.nes"));
        EXPECT_EQ(r.status, 0) << r.output;
        std::smatch m;
        const std::string last = LastLine(r.output);
        ASSERT_TRUE(std::regex_match(last, m, kStatusLine)) << last;
        EXPECT_EQ(m[1].str(), frames);
    }
    // 60 frames by default.
    const ProcessResult r = RunTool(Rom("demo.nes"));
    // Searching back from position 0 tests only the start of the line. The space after 60 keeps a
    // count such as 600 from passing.
    EXPECT_EQ(LastLine(r.output).rfind("frames=60 ", 0), 0u) << r.output;
}

// The screenshots are the screens after the last frame: the shown one at its
// 256 x 240, the hidden one whole and, with double buffering, the shown one
// doubled.
TEST(RunnerOutput, WritesBothScreens) {
    fs::create_directories(kScratch);
    const std::string shown = kScratch + "/shown.png", hidden = kScratch + "/hidden.png";
    // Without these removals a picture left by an earlier run could be read below as if this run
    // had written it.
    fs::remove(shown);
    fs::remove(hidden);
    const ProcessResult r = RunTool("--double-buffer --png " + ShellQuoted(shown) +
                                    " --png-hidden " + ShellQuoted(hidden) + " " + Rom("demo.nes"));
    ASSERT_EQ(r.status, 0) << r.output;

    PngImage a, b;
    std::string error;
    ASSERT_TRUE(Png_Read(shown, a, error)) << error;
    ASSERT_TRUE(Png_Read(hidden, b, error)) << error;
    ASSERT_EQ(a.width, 256);
    ASSERT_EQ(a.height, 240);
    ASSERT_EQ(b.width, 512);
    ASSERT_EQ(b.height, 480);
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 512; ++x)
            differing += b.pixels[size_t(y) * 512 + x] != a.pixels[size_t(y / 2) * 256 + x / 2];
    EXPECT_EQ(differing, 0);
    // Something is drawn: the text, the fish and the sea floor.
    EXPECT_NE(std::count(a.pixels.begin(), a.pixels.end(), 0u), long(a.pixels.size()));
}

TEST(RunnerOutput, UnwritableScreenshotIsStatus1) {
    const ProcessResult r =
        RunTool("--frames 2 --png " + ShellQuoted(kScratch + "/no/such/folder/x.png") + " " +
                Rom("demo.nes"));
    // The cartridge loads and runs here, so the failed write gives 1, not the 2 of a load that
    // fails.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("quillaro-run: cannot write"), std::string::npos) << r.output;
}

// The runner has no settings: it neither reads a quillaro.ini in the folder
// it runs in nor writes one there.
TEST(RunnerOutput, LeavesTheSettingsFileAlone) {
    const fs::path folder = fs::path(kScratch) / "settings";
    // Emptied first, since a quillaro.ini left by an earlier run would fail the check that none is
    // written.
    fs::remove_all(folder);
    fs::create_directories(folder);
    ProcessResult r =
        RunProcess("cd " + ShellQuoted(folder.string()) + " && " + ShellQuoted(kRunner) +
                   " --frames 5 --press 1:right --press 2: " + Rom("demo.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(folder / "quillaro.ini"));

    // Each value would show if it were read: the frame skip would leave the first picture blank
    // and the masks would change the second.
    const std::string settings = "[General]\nframeskip=7\n[Video]\ndoubleb=1\nmasks=on\n";
    std::ofstream(folder / "quillaro.ini") << settings;
    // Runs in the folder with the settings file, so the relative name shown.png lands there and
    // each call replaces the last picture. The checks are EXPECT ones because ASSERT cannot be
    // used in a lambda that returns a value; after a failed read the image comes back as it is.
    const auto picture = [&](const char* frames, const char* rom) {
        const ProcessResult run =
            RunProcess("cd " + ShellQuoted(folder.string()) + " && " + ShellQuoted(kRunner) +
                       " --frames " + frames + " --png shown.png " + Rom(rom));
        EXPECT_EQ(run.status, 0) << run.output;
        PngImage image;
        std::string error;
        EXPECT_TRUE(Png_Read((folder / "shown.png").string(), image, error)) << error;
        return image;
    };
    // With "frameskip=7" nothing would be drawn in 5 frames (joypad.nes shows
    // its title from frame 4).
    const PngImage early = picture("5", "joypad.nes");
    EXPECT_NE(std::count(early.pixels.begin(), early.pixels.end(), 0u), long(early.pixels.size()));
    // With "masks=on" the sprites would be drawn through their masks: the
    // picture is the one pinned for sprites.nes without --mask.
    const PngImage done = picture("30", "sprites.nes");
    // A hash over all the pixels, so any change to what sprites.nes shows in 30 frames needs a new
    // value here.
    EXPECT_EQ(Run_PixelHash(done.pixels.data(), done.pixels.size()), 0x03AB6E1FAD9AB0A3ull);

    std::ifstream in(folder / "quillaro.ini");
    // Compared byte for byte, so even a rewrite with the same settings in another layout would
    // fail.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), settings);
}

// The buttons value counts only when ok is true; for refused text the 0 is a filler.
struct ButtonsCase {
    const char* text;
    bool ok;
    uint8_t buttons;
};

TEST(RunnerArguments, ButtonNamesGiveTheJoypadBits) {
    // Names are joined by OR and their case is ignored: "START,Right" is 0x08 | 0x80 = 0x88, and
    // "a,a" stays 0x01. Empty text is valid and means no button, but an empty part beside a comma
    // is not, and neither is a shortened name such as "st".
    const ButtonsCase cases[] = {
        {"", true, 0x00},      {"a", true, 0x01},
        {"b", true, 0x02},     {"select", true, 0x04},
        {"start", true, 0x08}, {"up", true, 0x10},
        {"down", true, 0x20},  {"left", true, 0x40},
        {"right", true, 0x80}, {"START,Right", true, 0x88},
        {"a,a", true, 0x01},   {"a,b,select,start,up,down,left,right", true, 0xFF},
        {"jump", false, 0},    {"a,", false, 0},
        {",a", false, 0},      {"a b", false, 0},
        {"st", false, 0},
    };
    for (const ButtonsCase& c : cases) {
        // 0xEE is not the answer to any row, so a parser that reports success without storing a
        // value is caught.
        uint8_t buttons = 0xEE;
        EXPECT_EQ(Run_ParseButtons(c.text, buttons), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(buttons, c.buttons) << c.text;
        }
    }
}

TEST(RunnerArguments, OptionsTakeTheirValuesEitherWay) {
    RunOptions o;
    // Starts as true so that the check below proves the parser clears it.
    bool help = true;
    std::string error;
    ASSERT_TRUE(Run_ParseArguments({"game.nes"}, o, help, error)) << error;
    EXPECT_FALSE(help);
    EXPECT_EQ(o.frames, 60);
    EXPECT_EQ(o.frameSkip, 0);
    EXPECT_FALSE(o.doubleBuffer);
    EXPECT_FALSE(o.mask);
    EXPECT_TRUE(o.presses.empty());
    EXPECT_EQ(o.cartridge, "game.nes");

    RunOptions p;
    // Mixes "--option value" with "--option=value". The -3 starts with a dash but has to be taken
    // as the value of --frameskip, not as an option.
    ASSERT_TRUE(Run_ParseArguments({"--frames=900", "--frameskip", "-3", "--press",
                                    "90:", "--press=30:start,right", "--double-buffer", "--mask",
                                    "--png", "a.png", "--png-hidden=b.png", "game.nes"},
                                   p, help, error))
        << error;
    EXPECT_EQ(p.frames, 900);
    EXPECT_EQ(p.frameSkip, -3);
    EXPECT_TRUE(p.doubleBuffer);
    EXPECT_TRUE(p.mask);
    ASSERT_EQ(p.presses.size(), 2u);
    // Presses keep the order of the command line and are not sorted by frame: 90 comes before 30.
    EXPECT_EQ(p.presses[0].frame, 90);
    EXPECT_EQ(p.presses[0].buttons, 0);
    EXPECT_EQ(p.presses[1].frame, 30);
    EXPECT_EQ(p.presses[1].buttons, 0x88);
    EXPECT_EQ(p.png, "a.png");
    EXPECT_EQ(p.pngHidden, "b.png");
    EXPECT_FALSE(p.realSpeed);

    RunOptions q;
    ASSERT_TRUE(Run_ParseArguments({"--real-speed", "game.nes"}, q, help, error)) << error;
    EXPECT_TRUE(q.realSpeed);
    EXPECT_FALSE(Run_ParseArguments({"--real-speed=yes", "game.nes"}, q, help, error));
    // The parser gives the bare reason; the "quillaro-run: " in front of it is seen only in the
    // program's output.
    EXPECT_EQ(error, "--real-speed takes no value");
}

// "--" ends the options, as it does for the desktop program: a cartridge
// whose name starts with '-' can be given after it, and "--" itself only
// once counts as the end.
TEST(RunnerArguments, DoubleDashEndsTheOptions) {
    struct Row {
        std::vector<std::string> args;
        const char* cartridge;
        int64_t frames;
    };
    // In the second row the last "--frames" is a name because it follows the end mark, so frames
    // stays 3. In the third row the second "--" is itself the cartridge. In the last one the mark
    // has nothing after it, which is fine since the name came earlier.
    const Row rows[] = {
        {{"--", "-x.nes"}, "-x.nes", 60},
        {{"--frames", "3", "--", "--frames"}, "--frames", 3},
        {{"--", "--"}, "--", 60},
        {{"game.nes", "--frames", "4", "--"}, "game.nes", 4},
    };
    for (const Row& r : rows) {
        // New options for each row, so the rows that expect 60 see the default and not a count
        // left by the row before.
        RunOptions o;
        bool help = false;
        std::string error;
        ASSERT_TRUE(Run_ParseArguments(r.args, o, help, error)) << r.args[0] << ": " << error;
        EXPECT_EQ(o.cartridge, r.cartridge);
        EXPECT_EQ(o.frames, r.frames);
        EXPECT_FALSE(help);
    }
    RunOptions o;
    bool help = false;
    std::string error;
    EXPECT_FALSE(Run_ParseArguments({"--"}, o, help, error));
    EXPECT_EQ(error, "no cartridge given");
    // After the end, -h is a name like any other.
    EXPECT_FALSE(Run_ParseArguments({"--", "-h", "b.nes"}, o, help, error));
    EXPECT_FALSE(help);
}

// A failed write of the runner's own output is a failed write like any
// other: status 1 and a message, never 0 or the end by SIGPIPE.
TEST(RunnerOutput, FailedWritesOfStandardOutputAreStatus1) {
    for (const char* args : {"--frames 2 ", "--version", "--help"}) {
        SCOPED_TRACE(args);
        // Only "--frames 2 " has an 'f' at index 2, so it alone gets a cartridge; "--version" and
        // "--help" need none. Its trailing space keeps the path a separate argument.
        const std::string command =
            ShellQuoted(kRunner) + " " + args + (args[2] == 'f' ? Rom("demo.nes") : "");
        // Linux's /dev/full fails each write as if the disk were full. Only the runner's standard
        // output goes there, so the complaint has to come by standard error to be found in the
        // output.
        const ProcessResult r = RunProcess("{ " + command + " >/dev/full; }");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("quillaro-run: cannot write to standard output"),
                  std::string::npos)
            << r.output;
    }

    // A picture piped to a reader that has gone: the reading end is closed
    // before the runner starts, so the write fails every time.
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    // Closed before the fork, so neither process holds a reading end. If the child kept one, the
    // pipe would still have a reader and the write could succeed.
    close(out[0]);
    // Empties the stdio buffers so the child does not start with a copy of text the test has yet
    // to print.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        const std::string rom = kRomDir + "/demo.nes";
        // Replaces the child directly, with no shell between, so waitpid reports the runner's own
        // end, a signal included. The cast is needed because the list has to end in a null pointer
        // and the function takes variable arguments.
        execl(kRunner.c_str(), kRunner.c_str(), "--frames", "2", "--png", "/dev/stdout",
              rom.c_str(), static_cast<char*>(nullptr));
        // Reached only if the runner could not be started. _exit skips the exit handlers and
        // buffers inherited from the test, and 98 then fails the status check below.
        _exit(98);
    }
    close(out[1]);
    // The parent's copy of the writing end has to go first, or reading to the end would wait
    // forever for it to close.
    close(err[1]);
    // Read before waiting: a child that filled the pipe would block, and waitpid would never
    // return.
    const std::string said = ReadToEnd(err[0]);
    close(err[0]);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    // Death by SIGPIPE shows up here as a signal, not as an exit status. WTERMSIG has a meaning
    // only when WIFSIGNALED is true, hence the inner test.
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    EXPECT_EQ(WEXITSTATUS(raw), 1) << said;
    EXPECT_NE(said.find("quillaro-run: cannot write /dev/stdout"), std::string::npos) << said;
}

// quillaro-run(6)'s EXIT STATUS, read from the page the build makes: each
// end it names is run, and gives the status the page lists it under.
TEST(RunnerManualPage, ExitStatusesAreWhatTheRunnerGives) {
    const std::string page = QUILLARO_BINARY_DIR "/packaging/quillaro-run.6";
    // Maps each status number to the page's text for it.
    const std::map<int, std::string> entries = ManualPageExitStatuses(page);
    ASSERT_FALSE(entries.empty()) << "no EXIT STATUS section in " << page;
    // Only the status matters here, so standard output is thrown away by a redirection added to
    // the arguments.
    const auto status = [](const std::string& args) { return RunTool(args + " >/dev/null").status; };
    struct Row {
        const char* end;
        const char* words; // what the page says of this end
        int status;
    };
    // The commands run while this table is being built, in the order written, so every status is
    // known before the loop compares any. The words have to occur in the page under exactly one
    // status.
    const Row rows[] = {
        {"a run", "The frames ran", status("--frames 1 " + Rom("demo.nes"))},
        {"bad arguments", "Bad arguments", status("--frames x " + Rom("demo.nes"))},
        {"a PNG that cannot be written",
         "a PNG file",
         status("--frames 1 --png " + ShellQuoted(kScratch + "/no/such/x.png") + " " +
                Rom("demo.nes"))},
        {"standard output that cannot be written", "standard output",
         RunProcess("{ " + ShellQuoted(kRunner) + " --frames 1 " + Rom("demo.nes") +
                    " >/dev/full; }")
             .status},
        {"a cartridge that cannot be loaded", "cannot be loaded",
         status(ShellQuoted(kScratch + "/no-such.nes"))},
        {"a program that ends on a message", "ends on",
         status("--press 0:a " + Rom("fault.nes"))},
        {"a replay that differs from its recording", "found the machine differing",
         [&] {
             // A movie whose first checkpoint cannot be the machine's.
             const std::string movie = ShellQuoted(kScratch + "/desync.movie");
             // The recording runs 70 frames so that it gets past the checkpoint at frame 60, whose
             // value sed then replaces. A failed recording gives -1, which no process can exit
             // with, so the row cannot match by chance.
             if (status("--frames 70 --record " + movie + " " + Rom("demo.nes")) != 0) return -1;
             RunProcess("sed -i 's/^check 60 .*/check 60 00000000/' " + movie);
             return status("--replay " + movie + " " + Rom("demo.nes"));
         }()},
        {"an expected picture that is not a PNG", "is not a PNG",
         status("--expect-png " + Rom("demo.nes") + " " + Rom("demo.nes"))},
        {"a check that failed", "A check failed",
         status("--frames 1 --expect 0300=01 " + Rom("demo.nes"))},
        {"a test result that failed", "result other than 0",
         status("--test-rom " + Rom("protocol_fail.nes"))},
        {"a condition that did not come", "did not come",
         status("--frames 1 --until 0300=01 " + Rom("demo.nes"))},
    };
    std::map<int, int> used;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.end);
        int listed = -1, times = 0;
        for (const auto& [number, text] : entries)
            if (text.find(r.words) != std::string::npos) {
                listed = number;
                ++times;
            }
        // Words found under two statuses would leave only the last in listed, so such a row is
        // reported and not compared or counted.
        EXPECT_EQ(times, 1) << "the page should name \"" << r.words << "\" under one status";
        if (times != 1) continue;
        EXPECT_EQ(listed, r.status) << "the page lists it under " << listed
                                    << ", the runner gives " << r.status;
        ++used[listed];
    }
    // The other direction: a status the page lists but no row points to is an error as well.
    // Looking up a number that was never counted gives 0.
    for (const auto& [number, text] : entries)
        EXPECT_GT(used[number], 0) << "status " << number << " is listed for nothing: " << text;
}

TEST(RunnerArguments, StatusLineFormat) {
    // 600 / 0.25 = 2400.0. In the second call zero seconds has to print 0.0 and not the result of
    // a division by zero.
    EXPECT_EQ(Run_StatusLine(600, 0.25), "frames=600 seconds=0.250000 fps=2400.0");
    EXPECT_EQ(Run_StatusLine(0, 0), "frames=0 seconds=0.000000 fps=0.0");
}

} // namespace

namespace {

// A --load-state that is refused ends the run before its first frame,
// whatever --frames asks for: missing, another cartridge's, or damaged.
TEST(RunnerLoadState, ARefusedStateRunsNoFrame) {
    ScratchFolder scratch("refused-state");
    const std::string other = scratch.Path() + "/other.state",
                      damaged = scratch.Path() + "/damaged.state";
    // A valid state, but from text.nes, so demo.nes has to refuse it for its origin and not for
    // its form.
    ASSERT_EQ(RunTool("--frames 3 --save-state " + ShellQuoted(other) + " " + Rom("text.nes")).status,
              0);
    std::ofstream(damaged) << "not a state";
    for (const std::string& state : {scratch.Path() + "/missing.state", other, damaged}) {
        SCOPED_TRACE(state);
        RunOptions options;
        bool help = false;
        std::string error;
        ASSERT_TRUE(Run_ParseArguments({"--frames", "1000", "--load-state", state,
                                        kRomDir + "/demo.nes"},
                                       options, help, error))
            << error;
        int64_t framesSeen = 0;
        // Counts frames on its own, so the check does not rest on the number in the result alone.
        options.afterFrame = [&](int64_t) { ++framesSeen; };
        const RunResult result = Run_Cartridge(options);
        // The cartridge itself loads; the refusal is reported in stateError, separately from
        // loaded.
        EXPECT_TRUE(result.loaded);
        EXPECT_FALSE(result.stateError.empty());
        // A run of all of them would stop here, before the process below
        // runs its 100 million.
        ASSERT_EQ(result.frames, 0);
        ASSERT_EQ(framesSeen, 0);
    }
    // As a program: status 2 at once, and no status line, for a run of
    // 100 million frames.
    const ProcessResult r = RunTool("--frames 100000000 --load-state " +
                                    ShellQuoted(scratch.Path() + "/missing.state") + " " +
                                    Rom("demo.nes"));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_FALSE(std::regex_search(r.output, kStatusLine)) << r.output;
}

// With no frame to run, the loaded state's own picture is the one written.
TEST(RunnerLoadState, NoFramesWritesTheLoadedStatesPicture) {
    ScratchFolder scratch("zero-frames");
    const std::string state = scratch.Path() + "/a.state", saved = scratch.Path() + "/a.png",
                      loaded = scratch.Path() + "/p.png", fresh = scratch.Path() + "/fresh.png";
    // The buttons and the 120 frames bring the program to a picture that a fresh start does not
    // show, which the last check of this test confirms.
    ASSERT_EQ(RunTool("--frames 120 --press 10:right --press 60:up --png " + ShellQuoted(saved) +
                      " --save-state " + ShellQuoted(state) + " " + Rom("demo.nes"))
                  .status,
              0);
    ProcessResult r = RunTool("--frames 0 --load-state " + ShellQuoted(state) + " --png " +
                              ShellQuoted(loaded) + " " + Rom("demo.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    // The same run without the state, for comparison. If it gave the same picture, a runner that
    // ignored --load-state would pass as well.
    r = RunTool("--frames 0 --png " + ShellQuoted(fresh) + " " + Rom("demo.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    PngImage a, p, f;
    std::string error;
    ASSERT_TRUE(Png_Read(saved, a, error)) << error;
    ASSERT_TRUE(Png_Read(loaded, p, error)) << error;
    ASSERT_TRUE(Png_Read(fresh, f, error)) << error;
    EXPECT_EQ(p.pixels, a.pixels);
    EXPECT_NE(f.pixels, a.pixels) << "the state's picture must be one a fresh start does not show";
}

} // namespace
