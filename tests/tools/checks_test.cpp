// quillaro-run as a test bench: the checks of the picture and the memory,
// the wait for a condition, the test cartridges' result protocol and the
// JSON report, run as a user runs them, with the statuses and messages a CI
// job reads.

#include <zlib.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/png.h"
#include "platform/system.h"
#include "tests/common/manual_page.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "tools/checks.h"
#include "tools/runner.h"

namespace {

namespace fs = std::filesystem;

const std::string kRunner = QUILLARO_RUN;
const std::string kRomDir = QUILLARO_ROM_DIR;
// Only the frame count is captured. The seconds must carry six decimals and the rate one, so a
// status line in another form is not found and FramesRun gives -1.
const std::regex kStatusLine(R"(frames=(\d+) seconds=\d+\.\d{6} fps=\d+\.\d)");

// The arguments go onto the command line as they stand and only the program's path is quoted here.
// Callers quote each path with Q or Rom, and put single quotes round arguments that hold $, & or
// !, or the shell would act on them.
ProcessResult RunTool(const std::string& args) {
    return RunProcess(ShellQuoted(kRunner) + " " + args);
}

// The result is already quoted, so it goes straight into RunTool's arguments. Code that opens the
// cartridge itself needs the bare path, kRomDir + "/" + name.
std::string Rom(const std::string& name) {
    return ShellQuoted(kRomDir + "/" + name);
}

std::string Q(const std::string& text) {
    return ShellQuoted(text);
}

// The frames the status line says were run; -1 without one.
int64_t FramesRun(const std::string& output) {
    std::smatch m;
    // A search and not a full match, because the output may also hold messages and the cartridge's
    // text around the status line. The pattern takes digits only, so no real count can be mistaken
    // for the -1.
    if (!std::regex_search(output, m, kStatusLine)) return -1;
    return std::stoll(m[1].str());
}

// A file that cannot be opened gives an empty vector and no failure, so two missing files compare
// equal. A test that compares two files has to make sure that they hold something.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A failed read is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then goes on with whatever image is left, which is why sizes are asserted
// before pixels are indexed.
PngImage Picture(const std::string& path) {
    PngImage image;
    std::string error;
    EXPECT_TRUE(Png_Read(path, image, error)) << path << ": " << error;
    return image;
}

// A PNG of one IDAT chunk from rows that already carry their filter byte.
std::string EncodePng(int width, int height, int depth, int colourType,
                      const std::vector<unsigned char>& rows) {
    std::string file("\x89PNG\r\n\x1a\n", 8);
    // Appends one chunk: the length, the four letters of the type, the data and the checksum. The
    // length counts the data alone, while the checksum covers type and data together, hence the
    // joined body.
    const auto chunk = [&](const char* type, const std::string& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        // PNG numbers are stored with the highest byte first, so the shift runs down from 24: a
        // length of 256 becomes 00 00 01 00. The checksum below is stored in the same way.
        for (int s = 24; s >= 0; s -= 8)
            file += static_cast<char>(n >> s);
        const std::string body = std::string(type, 4) + data;
        file += body;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                static_cast<uInt>(body.size()));
        for (int s = 24; s >= 0; s -= 8)
            file += static_cast<char>(crc >> s);
    };
    std::string header;
    for (uint32_t v : {uint32_t(width), uint32_t(height)})
        for (int s = 24; s >= 0; s -= 8)
            header += static_cast<char>(v >> s);
    // Together with the two sizes this makes the 13 bytes an IHDR chunk must have. The three zeros
    // are the compression method, the filter method and no interlacing.
    header += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    chunk("IHDR", header);
    // compressBound gives the largest size the packed rows can need. compress then overwrites it
    // with the size really used, and the string is cut to that, or the chunk would end in unused
    // zero bytes.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, rows.data(),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", "");
    return file;
}

// The picture as 8-bit RGBA with a half-transparent alpha and the Sub filter
// on every row, so that the reader's fourth channel and its filters count.
std::string RgbaPng(const PngImage& image) {
    std::vector<unsigned char> rows;
    for (int y = 0; y < image.height; ++y) {
        rows.push_back(1); // Sub
        // The Sub filter takes the pixel to the left of a row's first one as zero, so this starts
        // afresh on each row. Kept across rows, it would make the first pixel of the next row
        // decode wrongly.
        unsigned char last[4] = {};
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.pixels[size_t(y) * image.width + x];
            // Red is in the lowest byte of a pixel and comes first in the file. The alpha takes
            // the place of the unused top byte.
            const unsigned char px[4] = {static_cast<unsigned char>(c),
                                         static_cast<unsigned char>(c >> 8),
                                         static_cast<unsigned char>(c >> 16), 0x80};
            for (int k = 0; k < 4; ++k) {
                // The difference is kept modulo 256, as the filter is defined: a channel going
                // from 250 to 10 stores 16, and the reader gets 250 + 16 = 266, which is 10 again.
                // The constant alpha stores 0x80 for the first pixel of a row and 0 for the
                // others.
                rows.push_back(static_cast<unsigned char>(px[k] - last[k]));
                last[k] = px[k];
            }
        }
    }
    return EncodePng(image.width, image.height, 8, 6, rows);
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the caller starts the program that reads them.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Text that does not parse, or is no object, is recorded as a failure and gives an empty object.
// The caller's lookups then find nothing and fail one by one instead of stopping the test.
QJsonObject ReadReport(const std::string& path) {
    const std::vector<char> bytes = Bytes(path);
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << path << ": " << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject()) << path;
    return doc.object();
}

// A value that is missing, null or not a string gives "". Tests use this to join several fields of
// which only some are present.
std::string Str(const QJsonValue& v) {
    return v.toString().toStdString();
}

// Always eight capital digits with leading zeros, the form the report uses: 0x1A2B becomes
// "00001A2B". The buffer has room for them and the terminating zero.
std::string Crc(uint32_t crc) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

// ---- The arguments ---------------------------------------------------------------

struct ArgumentRow {
    std::vector<std::string> args; // before the cartridge
    const char* error;             // nullptr: accepted
};

TEST(CheckArguments, AreParsedOrRefusedWithTheReason) {
    // The memory rows look at the whole range and not only at its start: nine bytes from $2000
    // reach $2008 and so cross $2002, and two bytes from $FFFF would need $10000. $3FFC is refused
    // because the registers at $2000 to $2007 repeat every eight bytes up to $3FFF, which makes it
    // $2004. In 00F0&0F=F0 the value has bits the mask clears, so the masked byte could never
    // equal it.
    const ArgumentRow rows[] = {
        {{"--expect", "0300=48454C4C4F", "--expect=$00f0=01"}, nullptr},
        {{"--expect", "FFFF=00", "--expect", "2000=0000", "--expect", "4017=00"}, nullptr},
        {{"--until", "00F0=01"}, nullptr},
        {{"--until", "$00F0&$80!=00"}, nullptr},
        {{"--test-rom", "--report", "r.json"}, nullptr},
        {{"--expect-png", "a.png", "--diff-png", "d.png"}, nullptr},
        {{"--expect", "0300"}, "--expect needs ADDR=BYTES in hex"},
        {{"--expect", "=00"}, "--expect needs ADDR=BYTES in hex"},
        {{"--expect", "10000=00"}, "--expect needs ADDR=BYTES in hex"},
        {{"--expect", "03G0=00"}, "--expect needs ADDR=BYTES in hex"},
        {{"--expect", "0300="}, "two hex digits for each byte"},
        {{"--expect", "0300=ABC"}, "two hex digits for each byte"},
        {{"--expect", "0300=4G"}, "two hex digits for each byte"},
        {{"--expect", "FFFF=0000"}, "FFFF=0000: runs past $FFFF"},
        {{"--expect", "2002=80"}, "reading $2002 would change the machine"},
        {{"--expect", "2000=000000000000000000"}, "reading $2002 would change the machine"},
        {{"--expect", "$3FFC=00"}, "reading $3FFC would change the machine"},
        {{"--expect", "2007=00"}, "reading $2007 would change the machine"},
        {{"--expect", "4016=40"}, "reading $4016 would change the machine"},
        {{"--until", "00F0"}, "--until needs ADDR=BYTE"},
        {{"--until", "00F0=100"}, "--until needs ADDR=BYTE"},
        {{"--until", "00F0&=01"}, "--until needs ADDR=BYTE"},
        {{"--until", "00F0==01"}, "--until needs ADDR=BYTE"},
        {{"--until", "00F0&0F=F0"}, "BYTE has bits outside MASK, so it can never hold"},
        {{"--until", "2002&80=80"}, "reading $2002 would change the machine"},
        {{"--until", "00F0=01", "--until", "00F1=01"}, "--until given twice"},
        {{"--until", "00F0=01", "--test-rom"}, "--until and --test-rom both end the run"},
        {{"--test-rom=yes"}, "--test-rom takes no value"},
        {{"--diff-png", "d.png"}, "--diff-png needs --expect-png"},
        {{"--expect-png-hidden", "h.png", "--diff-png", "d.png"}, "--diff-png needs --expect-png"},
        {{"--diff-png-hidden", "d.png"}, "--diff-png-hidden needs --expect-png-hidden"},
        {{"--expect-png", "a.png", "--diff-png", "a.png"},
         "--diff-png a.png would replace the expected picture"},
        {{"--expect-png", "a.png", "--expect-png", "b.png"}, "--expect-png given twice"},
        {{"--report", "a.json", "--report=b.json"}, "--report given twice"},
        {{"--report="}, "--report needs a file name"},
    };
    for (const ArgumentRow& r : rows) {
        std::vector<std::string> args = r.args;
        // The rows hold options only. With a cartridge added, an accepted row is a complete
        // command line and a refused one has no other reason to be refused.
        args.push_back("game.nes");
        // New options for each row, so that nothing set by one row is still there for the next,
        // which matters to the rows about options given twice.
        RunOptions o;
        bool help = false;
        std::string error;
        const bool ok = Run_ParseArguments(args, o, help, error);
        SCOPED_TRACE(r.args[0] + " " + (r.args.size() > 1 ? r.args[1] : ""));
        EXPECT_EQ(ok, r.error == nullptr) << error;
        if (r.error) {
            // The table holds only the part of the message that gives the reason. The message
            // itself also names the option and its argument, as the usage test below shows in
            // full.
            EXPECT_NE(error.find(r.error), std::string::npos) << error;
        }
    }

    RunOptions o;
    bool help = false;
    std::string error;
    // Acceptance alone does not show that the values arrive. The $ before an address is optional
    // and small hex digits count as capitals: $00f0=01ab is address 00F0 with the bytes 01 and AB,
    // and 0300&81!=80 is mask 81, value 80 and equal set to false.
    ASSERT_TRUE(Run_ParseArguments({"--expect", "$00f0=01ab", "--until", "0300&81!=80", "x.nes"},
                                   o, help, error))
        << error;
    ASSERT_EQ(o.expects.size(), 1u);
    EXPECT_EQ(o.expects[0].address, 0x00F0);
    EXPECT_EQ(o.expects[0].bytes, (std::vector<uint8_t>{0x01, 0xAB}));
    ASSERT_TRUE(o.haveUntil);
    EXPECT_EQ(o.until.address, 0x0300);
    EXPECT_EQ(o.until.mask, 0x81);
    EXPECT_EQ(o.until.value, 0x80);
    EXPECT_FALSE(o.until.equal);
}

// A usage error is found before anything runs: the usage is shown, and no
// frame runs.
TEST(CheckArguments, AreUsageErrorsOfTheProgram) {
    const ProcessResult r = RunTool("--expect 2002=80 " + Rom("demo.nes"));
    EXPECT_EQ(r.status, 1);
    // Position 0 means that the reason is the first thing printed, ahead of the usage text.
    EXPECT_EQ(r.output.find("quillaro-run: --expect 2002=80: reading $2002 would change the "
                            "machine (a register with side effects)"),
              0u)
        << r.output;
    EXPECT_NE(r.output.find("Usage: quillaro-run"), std::string::npos);
    EXPECT_EQ(FramesRun(r.output), -1);
}

// ---- Pictures ----------------------------------------------------------------------

class ExpectedPicture : public ::testing::Test {
  protected:
    // Makes the picture each test compares with: demo.nes after 100 frames without input. If this
    // run fails, the assertion keeps the test's body from running against a missing file.
    void SetUp() override {
        base = scratch.Path() + "/base.png";
        const ProcessResult r =
            RunTool("--frames 100 --png " + Q(base) + " " + Rom("demo.nes"));
        ASSERT_EQ(r.status, 0) << r.output;
    }
    ScratchFolder scratch{"expect-png"};
    std::string base;
};

TEST_F(ExpectedPicture, TheSamePictureIsStatus0) {
    // This needs runs to repeat exactly: the same cartridge, frame count and lack of input must
    // give the same pixels.
    const ProcessResult r = RunTool("--frames 100 --expect-png " + Q(base) + " " + Rom("demo.nes"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(FramesRun(r.output), 100);
    // As RGBA (any alpha) the picture is the same picture.
    const std::string rgba = scratch.Path() + "/rgba.png";
    WriteFile(rgba, RgbaPng(Picture(base)));
    const ProcessResult a = RunTool("--frames 100 --expect-png " + Q(rgba) + " " + Rom("demo.nes"));
    EXPECT_EQ(a.status, 0) << a.output;
}

TEST_F(ExpectedPicture, ADifferenceIsStatus3WithWhereAndHow) {
    const std::string now = scratch.Path() + "/now.png", diff = scratch.Path() + "/diff.png";
    // The extra frames and the press of right move the picture away from the expected one. The
    // same run also saves what it showed, so the test can work out the differences without the
    // program's help.
    const ProcessResult r = RunTool("--frames 200 --press 100:right --png " + Q(now) +
                                    " --expect-png " + Q(base) + " --diff-png " + Q(diff) + " " +
                                    Rom("demo.nes"));
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_EQ(FramesRun(r.output), 200) << r.output;

    // What the message must say, worked out here from the two pictures.
    const PngImage want = Picture(base), got = Picture(now), marked = Picture(diff);
    // The loops below index all three pictures with the same number, so a picture of another size
    // has to stop the test here.
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    ASSERT_EQ(marked.pixels.size(), want.pixels.size());
    int64_t count = 0;
    int left = 999, right = -1, top = -1, bottom = -1, firstX = -1, firstY = -1;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 256; ++x) {
            const size_t i = size_t(y) * 256 + x;
            const uint32_t c = want.pixels[i];
            if (c == got.pixels[i]) {
                // An unchanged pixel is drawn pale: each channel becomes 191 plus a quarter of
                // itself, so 0 gives 191 and 255 gives 254. No channel passes 254, so the sum
                // carries nothing into the next one, and no pale pixel can look like the pure red
                // of a difference.
                const uint32_t faded = (191 + (c & 0xFF) / 4) + ((191 + ((c >> 8) & 0xFF) / 4) << 8) +
                                       ((191 + ((c >> 16) & 0xFF) / 4) << 16);
                ASSERT_EQ(marked.pixels[i], faded) << "x " << x << ", y " << y;
                continue;
            }
            // Pure red, as red is the lowest byte.
            ASSERT_EQ(marked.pixels[i], 0x0000FFu) << "x " << x << ", y " << y;
            // Rows are scanned from the top and each from the left, so the first difference also
            // fixes the top of the box, and the latest one its bottom. Left and right can move on
            // any row and need the minimum and maximum; they start at 999 and -1, outside the
            // picture, so the first difference sets both.
            if (count++ == 0) firstX = x, firstY = y, top = y;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = y;
        }
    ASSERT_GT(count, 0);
    const size_t first = size_t(firstY) * 256 + firstX;
    // The total of 61440 is 256 x 240. Limits are inclusive, so a single differing pixel at x 5
    // reads "x 5 to 5".
    const std::string line = "quillaro-run: --expect-png " + base + ": " + std::to_string(count) +
                             " of 61440 pixels differ, within x " + std::to_string(left) +
                             " to " + std::to_string(right) + ", y " + std::to_string(top) +
                             " to " + std::to_string(bottom) + "; the first at x " +
                             std::to_string(firstX) + ", y " + std::to_string(firstY) +
                             ": expected " + Check_Colour(want.pixels[first]) + ", found " +
                             Check_Colour(got.pixels[first]);
    // The line break is part of the search, so the message must end right after the found colour.
    EXPECT_NE(r.output.find(line + "\n"), std::string::npos) << r.output << "\nwanted: " << line;
}

TEST_F(ExpectedPicture, TheHiddenScreenIsComparedWhole) {
    const std::string hidden = scratch.Path() + "/hidden.png";
    // The hidden screen is drawn on only with double buffering. This first run saves it, and the
    // second, with the same options, must match it.
    ProcessResult r = RunTool("--double-buffer --frames 100 --png-hidden " + Q(hidden) + " " +
                              Rom("demo.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    r = RunTool("--double-buffer --frames 100 --expect-png-hidden " + Q(hidden) + " " +
                Rom("demo.nes"));
    EXPECT_EQ(r.status, 0) << r.output;
    // Without double buffering the hidden screen stays black.
    const std::string diff = scratch.Path() + "/diff.png";
    r = RunTool("--frames 100 --expect-png-hidden " + Q(hidden) + " --diff-png-hidden " + Q(diff) +
                " " + Rom("demo.nes"));
    EXPECT_EQ(r.status, 3) << r.output;
    // 512 x 480 is 245760, which shows that the whole hidden screen was compared and not a part of
    // the shown screen's size. How many pixels differ is left open.
    EXPECT_NE(r.output.find("of 245760 pixels differ"), std::string::npos) << r.output;
    EXPECT_EQ(Picture(diff).width, 512);
}

struct PictureRefusal {
    const char* name;
    // Called by the test and not when the cases are listed, because the file has to go into the
    // scratch folder of the test that is running.
    std::function<std::string(const std::string& folder)> make; // returns the file
    const char* option;
    std::string reason;
};

// GoogleTest finds this by the argument's type and prints the case's name with it. Without it a
// failure would show the raw bytes of the structure.
void PrintTo(const PictureRefusal& c, std::ostream* os) {
    *os << c.name;
}

class ExpectedPictureRefusal : public ::testing::TestWithParam<PictureRefusal> {};

// Each is a usage error naming the file and what is wrong, found before the
// cartridge is loaded (here it does not even exist).
TEST_P(ExpectedPictureRefusal, IsStatus1NamingTheFile) {
    const PictureRefusal& c = GetParam();
    ScratchFolder scratch("expect-png-refusal");
    const std::string file = c.make(scratch.Path());
    // With both the picture and the cartridge unusable, the message shows which is looked at
    // first.
    const ProcessResult r =
        RunTool(std::string(c.option) + " " + Q(file) + " " + Q(scratch.Path() + "/none.nes"));
    EXPECT_EQ(r.status, 1) << r.output;
    // The whole line is compared, so the reason in the table must be the complete text after the
    // file's name.
    EXPECT_EQ(LastLine(r.output),
              std::string("quillaro-run: ") + c.option + " " + file + ": " + c.reason);
}

// Lets the program write a valid picture of the shown screen, 256 x 240, for the case that offers
// it as the hidden one. The run's result is not looked at here; if no picture came out, the case
// fails because the reason differs.
std::string Shown(const std::string& folder) {
    const std::string path = folder + "/shown.png";
    RunTool("--frames 1 --png " + Q(path) + " " + Rom("demo.nes"));
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpectedPictureRefusal,
    ::testing::Values(
        PictureRefusal{"missing", [](const std::string& f) { return f + "/no.png"; },
                       "--expect-png", "No such file or directory"},
        PictureRefusal{"folder", [](const std::string& f) { return f; }, "--expect-png",
                       "it is a folder"},
        PictureRefusal{"not_png",
                       [](const std::string& f) {
                           // Plain text without the PNG signature, so it is refused for what it
                           // holds and not for its name.
                           WriteFile(f + "/text.png", "frames=1\n");
                           return f + "/text.png";
                       },
                       "--expect-png", "not a PNG file"},
        PictureRefusal{"sixteen_bits",
                       [](const std::string& f) {
                           // One filter byte and 256 pixels of three channels at two bytes each,
                           // for 240 rows. The size is that of the shown screen, so only the depth
                           // of 16 bits can be the reason for the refusal.
                           std::vector<unsigned char> rows(240 * (1 + 256 * 6), 0);
                           WriteFile(f + "/deep.png", EncodePng(256, 240, 16, 2, rows));
                           return f + "/deep.png";
                       },
                       "--expect-png", "not an 8-bit RGB or RGBA, non-interlaced picture"},
        PictureRefusal{"wrong_size_shown", Shown, "--expect-png-hidden",
                       "the picture is 256 x 240, the hidden screen 512 x 480"},
        PictureRefusal{"wrong_size_hidden",
                       [](const std::string& f) {
                           // The same sum for 512 x 480 at one byte a channel. Everything but the
                           // size is acceptable here, so the size has to be the reason.
                           std::vector<unsigned char> rows(480 * (1 + 512 * 3), 0);
                           WriteFile(f + "/big.png", EncodePng(512, 480, 8, 2, rows));
                           return f + "/big.png";
                       },
                       "--expect-png", "the picture is 512 x 480, the shown screen 256 x 240"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Memory ------------------------------------------------------------------------

// text.nes has passed its checks by frame 10: $0300 holds $A5 and $0301 0.
TEST(ExpectedMemory, ReadsWhatTheProcessorReads) {
    // The program bank as the processor sees it at $C000 and at $8000.
    const std::vector<char> image = Bytes(kRomDir + "/text.nes");
    // The program bank follows the 16 bytes of the iNES header. The length is asserted because the
    // next lines read four bytes from there.
    ASSERT_GT(image.size(), 16u + 4);
    std::string prg;
    for (int i = 0; i < 4; ++i)
        prg += Check_HexBytes({static_cast<uint8_t>(image[16 + i])});
    // The processor's 2 KB of memory repeat every $0800, so $0B00 is $0300 again. The argument
    // with $8000 is in single quotes, or the shell would replace $8 with one of its own
    // parameters.
    ProcessResult r = RunTool("--frames 10 --expect 0300=A500 --expect 0B00=A5 --expect C000=" +
                              prg + " --expect '$8000=" + prg + "' --expect 2000=0000 " +
                              "--expect 4000=00 " + Rom("text.nes"));
    EXPECT_EQ(r.status, 0) << r.output;

    r = RunTool("--frames 10 --expect 0300=5A --expect 0301=00 --expect 1B00=A5FF " +
                Rom("text.nes"));
    // Two of the three checks fail and both are reported, so the first failure does not end the
    // checking. $1B00 is $0300 + 3 x $0800; its two bytes are A5 and 00, so only the second
    // differs, yet the message shows the whole run of bytes.
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("quillaro-run: --expect 0300=5A: at $0300 expected 5A, found A5\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("quillaro-run: --expect 1B00=A5FF: at $1B00 expected A5FF, found "
                            "A500\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("0301"), std::string::npos) << "a check that held is not named";
    EXPECT_EQ(FramesRun(r.output), 10);
}

// Checks only read: the machine after a checked run is the machine after
// the same run without them, byte for byte.
TEST(ExpectedMemory, ChecksLeaveTheMachineAsItWas) {
    ScratchFolder scratch("checks-read");
    const std::string plain = scratch.Path() + "/plain.state",
                      checked = scratch.Path() + "/checked.state",
                      shot = scratch.Path() + "/shot.png";
    // This run also saves the picture that the checked run is compared with, so that one machine
    // state serves both.
    ProcessResult r = RunTool("--frames 90 --press 20:up --png " + Q(shot) + " --save-state " +
                              Q(plain) + " " + Rom("demo.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    // The addresses go round the registers that the arguments refuse: $2000 and $2001, then $2005
    // and $2006, then 22 bytes from $4000, which end at $4015 just before $4016, and $4017 by
    // itself. The 44 zeros are two digits for each of the 22 bytes.
    r = RunTool("--frames 90 --press 20:up --expect 2000=0000 --expect 2005=0000 "
                "--expect 4000=" + std::string(2 * 22, '0') + " --expect 4017=00 "
                "--expect-png " +
                Q(shot) + " --report " + Q(scratch.Path() + "/r.json") + " --save-state " +
                Q(checked) + " " + Rom("demo.nes"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Bytes(plain), Bytes(checked));
    // Two state files that were never written would also have compared equal.
    EXPECT_FALSE(Bytes(plain).empty());
}

// ---- --until ------------------------------------------------------------------------

// vblank.nes sets $0300 to $A5 once its checks have run, some frames in.
TEST(Until, EndsAtTheFirstFrameAtWhichTheConditionHolds) {
    ScratchFolder scratch("until");
    const std::string untilPng = scratch.Path() + "/until.png",
                      untilState = scratch.Path() + "/until.state";
    // The 600 frames are only a limit. The frame at which the condition holds is taken from the
    // status line and used in the rest of the test, so no number is tied to the cartridge's
    // timing.
    ProcessResult r = RunTool("--frames 600 --until 0300=A5 --png " + Q(untilPng) +
                              " --save-state " + Q(untilState) + " " + Rom("vblank.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    const int64_t n = FramesRun(r.output);
    // The lower bound leaves a frame to take away for the next run, and keeps n apart from the 1
    // expected of the condition that holds at once.
    ASSERT_GT(n, 2);
    ASSERT_LT(n, 600);

    // One frame earlier it has not happened.
    r = RunTool("--frames " + std::to_string(n - 1) + " --until 0300=A5 " + Rom("vblank.nes"));
    // A condition that did not come has a status of its own, 4, so a job can tell it from a failed
    // check, which is 3.
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_EQ(FramesRun(r.output), n - 1);
    EXPECT_NE(r.output.find("quillaro-run: --until 0300=A5 did not happen within " +
                            std::to_string(n - 1) + " frames\n"),
              std::string::npos)
        << r.output;

    // The other forms of the same moment, and one that holds at once
    // ($0300 is 0 while the checks run).
    for (const auto& [condition, frames] :
         {std::pair{"'0300!=00'", n}, std::pair{"'$0300&80=80'", n}, std::pair{"'0300&A5!=00'", n},
          std::pair{"'0300&01=00'", int64_t{1}}, std::pair{"'0B00=A5'", n}}) {
        // $0300 goes from 00 to A5, which is 10100101 in binary. Its top bit gives 80 under mask
        // 80, and all of it is left under mask A5, so these hold from frame n. Under mask 01 the
        // 00 gives 00 at once, in frame 1. The single quotes in the table keep &, $ and ! from the
        // shell.
        r = RunTool("--frames 600 --until " + std::string(condition) + " " + Rom("vblank.nes"));
        EXPECT_EQ(r.status, 0) << condition << r.output;
        EXPECT_EQ(FramesRun(r.output), frames) << condition;
    }

    // The picture and the state are those of that frame.
    const std::string framesPng = scratch.Path() + "/frames.png",
                      framesState = scratch.Path() + "/frames.state";
    // The same number of frames, counted and not waited for. Equal files show that waiting neither
    // disturbs the machine nor lets it run a frame too far.
    r = RunTool("--frames " + std::to_string(n) + " --png " + Q(framesPng) + " --save-state " +
                Q(framesState) + " " + Rom("vblank.nes"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Bytes(untilPng), Bytes(framesPng));
    EXPECT_EQ(Bytes(untilState), Bytes(framesState));

    // The checks apply there: a failed one is 3, a condition that did not
    // come is 4 even when a check failed too.
    r = RunTool("--frames 600 --until 0300=A5 --expect 0300=00 " + Rom("vblank.nes"));
    EXPECT_EQ(r.status, 3) << r.output;
    // Five frames are too few for the condition, and $0300 still holds 00, so the check fails as
    // well. The status is that of the condition, while the message of the failed check is still
    // printed.
    r = RunTool("--frames 5 --until 0300=A5 --expect 0300=A5 " + Rom("vblank.nes"));
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(r.output.find("at $0300 expected A5, found 00"), std::string::npos) << r.output;
}

// ---- --test-rom ----------------------------------------------------------------------

struct TestRomRow {
    const char* name;
    // The full argument line with the cartridge's path already quoted by Rom.
    std::string args;
    int status;
    std::vector<std::string> said; // each in the output
    int64_t frames;                // -1: any
};

// Names the case in GoogleTest's messages, as for the refused pictures above.
void PrintTo(const TestRomRow& c, std::ostream* os) {
    *os << c.name;
}

class TestRom : public ::testing::TestWithParam<TestRomRow> {};

TEST_P(TestRom, PrintsTheTextAndEndsOnTheResult) {
    const TestRomRow& c = GetParam();
    const ProcessResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    // A text of several lines is searched as one piece, so its lines must come in that order with
    // nothing between them.
    for (const std::string& text : c.said)
        EXPECT_NE(r.output.find(text), std::string::npos) << "lacks: " << text << "\n" << r.output;
    if (c.frames >= 0) {
        EXPECT_EQ(FramesRun(r.output), c.frames) << r.output;
    }
}

// The cases cover the four endings: passed is 0, a failing result 3, no result in time 4 and a
// message from the program 2. In the first, "frames=" after the last line of text shows that the
// status line follows it directly. A missing result has two wordings, one for a cartridge that is
// still at work and one for a cartridge without the protocol's mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestRom,
    ::testing::Values(
        // $81 is seen at the end of frame 1; the reset comes at the end of
        // the 7th frame after, and the result in the frame after that. The
        // cartridge itself fails when fewer than 6 frames came between.
        TestRomRow{"passes_after_a_reset",
                   "--test-rom --frames 600 " + Rom("protocol_pass.nes"),
                   0,
                   {"Reset after 100 ms\nPassed\nframes="},
                   1 + kTestResetDelayFrames + 1},
        TestRomRow{"fails_with_its_text",
                   "--test-rom --frames 600 " + Rom("protocol_fail.nes"),
                   3,
                   {"Sums\n\n2 + 2 gave 5\nFailed #2\n",
                    "quillaro-run: --test-rom: the cartridge's result is 2\n"},
                   -1},
        TestRomRow{"result_not_within_the_frames",
                   "--test-rom --frames 4 " + Rom("protocol_pass.nes"),
                   4,
                   {"Waiting for a reset\n",
                    "quillaro-run: --test-rom: no result within 4 frames (the status at $6000 is "
                    "$81, a reset wanted)\n"},
                   4},
        TestRomRow{"not_of_the_protocol",
                   "--test-rom --frames 30 " + Rom("demo.nes"),
                   4,
                   {"quillaro-run: --test-rom: no result within 30 frames (no DE B0 61 at $6001: "
                    "the cartridge does not speak the protocol)\n"},
                   30},
        TestRomRow{"ends_on_a_message",
                   "--test-rom --press 0:a " + Rom("fault.nes"),
                   2,
                   {"Quillaro: Oh my god ! O opcode: 2"},
                   -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Watching the writes stores none of them: the run is the run without it.
TEST(TestRomWatch, LeavesTheMachineAsWithoutIt) {
    ScratchFolder scratch("test-rom-watch");
    const std::string watched = scratch.Path() + "/watched.state",
                      plain = scratch.Path() + "/plain.state";
    ProcessResult r = RunTool("--test-rom --frames 600 --save-state " + Q(watched) + " " +
                              Rom("protocol_fail.nes"));
    ASSERT_EQ(r.status, 3) << r.output;
    // The watched run stops at the result, so the plain run is given exactly that number of
    // frames. At any other count the two states would belong to different moments.
    const int64_t n = FramesRun(r.output);
    r = RunTool("--frames " + std::to_string(n) + " --save-state " + Q(plain) + " --expect 6000=00 " +
                Rom("protocol_fail.nes"));
    // $6000 reads as the cartridge left it: the result written there was dropped.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Bytes(watched), Bytes(plain));
}

// ---- --report ------------------------------------------------------------------------

// The project's protocol cartridges pass, fail and time out through the
// report, which says what the statuses and the output said.
TEST(Report, ShowsPassFailAndTimeout) {
    ScratchFolder scratch("report");
    struct Row {
        const char* name;
        const char* cartridge;
        int frames;
        int status;
        const char* ended;
        // A JSON value and not an int, because a run without a result has null here and not a
        // number.
        QJsonValue result;
        const char* verdict;
        const char* text;
        int resets;
    };
    // The first and last rows use the same cartridge. Three frames are too few for its reset and
    // result, so it has printed its first line but has no verdict and no reset counted.
    const Row rows[] = {
        {"pass", "protocol_pass.nes", 600, 0, "test_result", 0, "pass", "Reset after 100 ms\nPassed\n",
         1},
        {"fail", "protocol_fail.nes", 600, 3, "test_result", 2, "fail",
         "Sums\n\n2 + 2 gave 5\nFailed #2\n", 0},
        {"timeout", "protocol_pass.nes", 3, 4, "frame_limit", QJsonValue::Null, "none",
         "Waiting for a reset\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string report = scratch.Path() + "/" + row.name + ".json",
                          shot = scratch.Path() + "/" + row.name + ".png";
        const ProcessResult r = RunTool("--test-rom --frames " + std::to_string(row.frames) +
                                        " --png " + Q(shot) + " --report " + Q(report) + " " +
                                        Rom(row.cartridge));
        EXPECT_EQ(r.status, row.status) << r.output;
        const QJsonObject j = ReadReport(report);
        EXPECT_EQ(j["version"].toInt(), 1);
        EXPECT_EQ(Str(j["program"]), kVersionLine);
        EXPECT_EQ(Str(j["cartridge"]["name"]), row.cartridge);
        EXPECT_TRUE(j["cartridge"]["loaded"].toBool());
        EXPECT_TRUE(std::regex_match(Str(j["cartridge"]["crc32"]), std::regex("[0-9A-F]{8}")));
        EXPECT_EQ(Str(j["ended"]), row.ended);
        EXPECT_EQ(j["exit_status"].toInt(), r.status);
        // The report's count is held against the status line of the same run, so the two cannot
        // drift apart.
        EXPECT_EQ(j["frames"].toInteger(), FramesRun(r.output));
        EXPECT_EQ(j["frame_limit"].toInt(), row.frames);
        EXPECT_GT(j["seconds"].toDouble(), 0);
        const QJsonObject t = j["test_rom"].toObject();
        EXPECT_EQ(t["result"], row.result);
        EXPECT_EQ(Str(t["verdict"]), row.verdict);
        // True in the timeout row as well: the protocol's mark is already in memory, though no
        // result has come.
        EXPECT_TRUE(t["marked"].toBool());
        EXPECT_EQ(Str(t["text"]), row.text);
        EXPECT_EQ(t["resets"].toInt(), row.resets);
        EXPECT_TRUE(j["checks"].toArray().isEmpty());
        EXPECT_TRUE(j["until"].isNull());
        const PngImage picture = Picture(shot);
        // The checksum is worked out from the picture the same run saved, so the report must
        // describe the screen that was written.
        EXPECT_EQ(Str(j["crc32"]["shown"]),
                  Crc(Check_PictureCrc(picture.pixels.data(), picture.pixels.size())));
        EXPECT_TRUE(std::regex_match(Str(j["crc32"]["memory"]), std::regex("[0-9A-F]{8}")));
    }
    // The same machine, the same memory checksum; another, another.
    const QJsonObject pass = ReadReport(scratch.Path() + "/pass.json"),
                      fail = ReadReport(scratch.Path() + "/fail.json");
    EXPECT_NE(Str(pass["crc32"]["memory"]), Str(fail["crc32"]["memory"]));
}

TEST(Report, GivesEachCheckWithWhatWasExpectedAndFound) {
    ScratchFolder scratch("report-checks");
    const std::string shot = scratch.Path() + "/shot.png", report = scratch.Path() + "/r.json";
    ASSERT_EQ(RunTool("--frames 100 --png " + Q(shot) + " " + Rom("demo.nes")).status, 0);
    // Address 0000 does not hold FF at the end of the first frame, so the run stops there, long
    // before the press at frame 100. The picture after one frame is then compared with the one
    // after 100 and fails. Of the two memory checks one is meant to hold and one to fail.
    const ProcessResult r =
        RunTool("--frames 200 --press 100:right --until 0000!=FF --expect-png " + Q(shot) +
                " --expect 0300=00 --expect 8000=FFFF --report " + Q(report) + " " +
                Rom("demo.nes"));
    EXPECT_EQ(r.status, 3) << r.output;
    const QJsonObject j = ReadReport(report);
    EXPECT_EQ(Str(j["ended"]), "until");
    EXPECT_EQ(Str(j["until"]["condition"]), "0000!=FF");
    EXPECT_TRUE(j["until"]["held"].toBool());
    EXPECT_EQ(j["frames"].toInt(), 1);
    const QJsonArray checks = j["checks"].toArray();
    // The picture comes first, then the memory checks in the order of the arguments; the indexes
    // below depend on it.
    ASSERT_EQ(checks.size(), 3);
    const QJsonObject picture = checks[0].toObject();
    EXPECT_EQ(Str(picture["kind"]), "picture");
    EXPECT_EQ(Str(picture["screen"]), "shown");
    EXPECT_EQ(Str(picture["file"]), shot);
    EXPECT_EQ(Str(picture["verdict"]), "fail");
    const PngImage expected = Picture(shot);
    EXPECT_EQ(Str(picture["expected"]),
              Crc(Check_PictureCrc(expected.pixels.data(), expected.pixels.size())));
    EXPECT_EQ(Str(picture["found"]), Str(j["crc32"]["shown"]));
    EXPECT_GT(picture["differing_pixels"].toInt(), 0);
    // The first difference lies in the topmost row of the box, but another row may reach further
    // left. So the top must equal its y, while the left edge need only be no greater than its x.
    EXPECT_LE(picture["box"]["left"].toInt(), picture["first"]["x"].toInt());
    EXPECT_EQ(picture["box"]["top"].toInt(), picture["first"]["y"].toInt());
    EXPECT_TRUE(std::regex_match(Str(picture["first"]["found"]), std::regex("[0-9A-F]{6}")));
    const QJsonObject ram = checks[1].toObject(), rom = checks[2].toObject();
    EXPECT_EQ(Str(ram["kind"]), "memory");
    EXPECT_EQ(Str(ram["address"]), "0300");
    EXPECT_EQ(Str(ram["expected"]), "00");
    EXPECT_EQ(Str(ram["found"]), "00");
    EXPECT_EQ(Str(ram["verdict"]), "pass");
    EXPECT_EQ(Str(rom["address"]), "8000");
    EXPECT_EQ(Str(rom["verdict"]), "fail");
    // FFFF was given as two bytes, so the value found must have two as well, which is four digits.
    // Its content is left open.
    EXPECT_EQ(Str(rom["found"]).size(), 4u);
    EXPECT_TRUE(j["test_rom"].isNull());
}

// A run that does not reach its end still leaves a report that says why.
TEST(Report, SaysWhyARunEndedEarly) {
    ScratchFolder scratch("report-early");
    const std::string report = scratch.Path() + "/r.json";
    struct Row {
        const char* name;
        std::string args;
        const char* ended;
        const char* said; // in the message or the state error
    };
    const Row rows[] = {
        {"not_loaded", Q(scratch.Path() + "/none.nes"), "not_loaded", "Error Opening (NONE.NES)"},
        {"message", "--press 0:a " + Rom("fault.nes"), "message", "Oh my god"},
        {"state_refused", "--load-state " + Q(scratch.Path() + "/none.state") + " " + Rom("demo.nes"),
         "state_refused", "no such file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one path. Without this, a run that wrote nothing would be judged by the
        // report of the row before it.
        fs::remove(report);
        // The check on address 0000 is there to be listed as not run, since none of these runs
        // gets as far as its checks.
        const ProcessResult r =
            RunTool("--expect 0000=00 --frames 1000 --report " + Q(report) + " " + row.args);
        EXPECT_EQ(r.status, 2) << r.output;
        const QJsonObject j = ReadReport(report);
        EXPECT_EQ(Str(j["ended"]), row.ended);
        EXPECT_EQ(j["exit_status"].toInt(), 2);
        // The reason is in the message or in the state error, depending on the row. Fields that
        // are absent add nothing to the text.
        const std::string said =
            Str(j["message"]["text"]) + Str(j["message"]["caption"]) + Str(j["state_error"]);
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        EXPECT_EQ(Str(j["checks"][0]["verdict"]), "not_run");
        EXPECT_TRUE(j["checks"][0]["found"].isNull());
        // Only the first row has no cartridge. The other two fail after it was loaded, one while
        // running and one over the state file.
        EXPECT_EQ(j["cartridge"]["loaded"].toBool(), std::string(row.ended) != "not_loaded");
    }
}

TEST(Report, ThatCannotBeWrittenIsStatus1) {
    ScratchFolder scratch("report-unwritable");
    const std::string report = scratch.Path() + "/no/such/r.json";
    // The folders on the path do not exist and are not created. The run itself has nothing wrong
    // with it, so the status comes from the report alone.
    const ProcessResult r = RunTool("--frames 2 --report " + Q(report) + " " + Rom("demo.nes"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("quillaro-run: cannot write " + report + ": No such file or directory"),
              std::string::npos)
        << r.output;
}

// Every field a report holds is named in quillaro-run(6)'s REPORT section.
TEST(Report, EveryFieldIsInTheManualPage) {
    std::ifstream in(QUILLARO_BINARY_DIR "/packaging/quillaro-run.6");
    std::string line, section;
    bool inside = false;
    while (std::getline(in, line)) {
        // Each section heading sets the flag anew, so the REPORT section ends at the next .SH
        // line. Other lines leave the flag as it is.
        if (line.rfind(".SH", 0) == 0) inside = line.find("REPORT") != std::string::npos;
        // The spaces round each line keep the last word of one line apart from the first word of
        // the next, and give the search below a separator at both ends.
        if (inside) section += " " + ManualPagePlain(line) + " ";
    }
    ASSERT_FALSE(section.empty()) << "no REPORT section";
    ScratchFolder scratch("report-fields");
    const std::string shot = scratch.Path() + "/s.png";
    ASSERT_EQ(RunTool("--frames 100 --png " + Q(shot) + " " + Rom("demo.nes")).status, 0);
    std::set<std::string> keys;
    // Walks the report to any depth and gathers the names at each level. It is a std::function
    // because a lambda held by auto could not call itself here.
    const std::function<void(const QJsonValue&)> collect = [&](const QJsonValue& v) {
        if (v.isArray())
            for (const QJsonValue& e : v.toArray())
                collect(e);
        if (!v.isObject()) return;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            keys.insert(it.key().toStdString());
            collect(it.value());
        }
    };
    // Each run fills a part of the report the others leave null: the condition and the checks, the
    // test cartridge's result, the program's message, and the state error, which comes from giving
    // a PNG file as a saved state.
    for (const std::string& args :
         {"--frames 200 --press 100:right --until 0000=00 --expect-png " + Q(shot) +
              " --expect 0300=00 " + Rom("demo.nes"),
          "--test-rom " + Rom("protocol_fail.nes"), "--press 0:a " + Rom("fault.nes"),
          "--load-state " + Q(shot) + " " + Rom("demo.nes")}) {
        const std::string report = scratch.Path() + "/r.json";
        // The status is not looked at, since these runs are meant to end in different ways. What
        // matters is that each leaves a report to collect from.
        RunTool(args + " --report " + Q(report));
        collect(ReadReport(report));
    }
    // Guards the loop below, which would find nothing to complain about if no names had been
    // collected.
    EXPECT_GT(keys.size(), 30u);
    // A name must stand as a word of its own, so "frames" is not satisfied by a longer name that
    // contains it. Names go into the pattern unescaped, which works as long as they hold no
    // characters special to a regular expression.
    for (const std::string& key : keys)
        EXPECT_TRUE(std::regex_search(section, std::regex("[ (]" + key + "[ ),.;:]")))
            << key << " is not in the REPORT section";
}

// ---- JSON ------------------------------------------------------------------------------

TEST(ReportText, StringsAreEscapedAndStayJson) {
    const struct {
        std::string in, out;
    } rows[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
        {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001F\\u007F\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xE9t\xE9", "\"\\u00E9t\\u00E9\""},                // Latin-1, not UTF-8
        {"\xC3", "\"\\u00C3\""},                             // cut short
        {"\xC0\xAF", "\"\\u00C0\\u00AF\""},                  // overlong
        {"\xED\xA0\x80", "\"\\u00ED\\u00A0\\u0080\""},       // a surrogate
        {"\xF4\x90\x80\x80", "\"\\u00F4\\u0090\\u0080\\u0080\""}, // past U+10FFFF
    };
    for (const auto& row : rows) {
        const std::string json = Check_JsonString(row.in);
        EXPECT_EQ(json, row.out);
        QJsonParseError error{};
        // The brackets make the string an array of one element, because QJsonDocument holds an
        // array or an object at its top level.
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    }
}

} // namespace
