/*
 * Pins down what the iNES reader leaves in its ROM_ globals for good, damaged and unreadable
 * files. Images built by MakeImage go to ROM_ParseImage as bytes or, written to the scratch folder
 * first, through ROM_ReadImage, and the globals are then compared with tables of expected values.
 * Those globals outlive a call, so tests that look for untouched fields plant known values first,
 * and the fixture clears the chosen paths before each of its tests. The last test reads the images
 * in the folder QUILLARO_PUBLIC_ROMS names and is skipped where there are none.
 */
#include "cartridge/ines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "image_files.h"

namespace {

// Every field the reader may write, to check which ones a call changed.
struct Fields {
    std::string id, reserved;
    int eof, prg, chr, flags6, flags7;
    // dataLength is the file size less the 16 header bytes, so it falls below zero for a file
    // shorter than the header; imageBytes is what the bank counts announce.
    int32_t dataLength, imageBytes;
    std::string title;
    Bytes image;
    int16_t valid;
    int mirror, battery, trainer, four;
    int16_t mapper;

    // The values are matched to the members by position, so this list must keep the declaration
    // order; two swapped fields of one type would still compile.
    static Fields Now() {
        return {ROM_Header.ID,       ROM_Header.Reserved, ROM_Header.EOFMark, ROM_Header.PRGCount,
                ROM_Header.CHRCount, ROM_Header.Flags6,   ROM_Header.Flags7,  ROM_DataLength,
                ROM_ImageBytes,      ROM_Title,           ROM_Image,          ROM_Valid,
                ROM_MirrorV,         ROM_Battery,         ROM_Trainer,        ROM_FourScreen,
                ROM_Mapper};
    }
    bool operator==(const Fields&) const = default;
};

// Where a test's image comes from: bytes in memory, or a file of them read
// through the file layer.
enum class Source { Bytes, File };

class ReaderTest : public ImageFolder {
  protected:
    // The file route overwrites one GAME.NES each time and relies on ROM_OpenPath being empty, as
    // SetUp leaves it, since a path there would win over folder and name.
    bool ReadFrom(Source source, const Bytes& file, bool loadData) {
        if (source == Source::Bytes) return ROM_ParseImage(file, loadData);
        Choose("GAME.NES", file);
        return ROM_ReadImage(loadData);
    }

    // Leaves every field holding something no file below produces.
    void FillWithOldValues() {
        ROM_Header = {"OLD", 1, 9, 9, 0xFF, 0xFF, "reserved"};
        ROM_DataLength = ROM_ImageBytes = 123;
        ROM_Title = "old title";
        ROM_Image.assign(5, 0xEE);
        // -1 is the value of an accepted file, so a reader that cleared it on a failed open would
        // be noticed.
        ROM_Valid = -1;
        ROM_MirrorV = ROM_Battery = ROM_Trainer = ROM_FourScreen = 1;
        ROM_Mapper = 77;
    }
};

TEST_F(ReaderTest, Outcomes) {
    struct Row {
        const char* what;
        ImageLayout layout;
        bool result;
        // imageBytes follows from the header, (chr + 2 * prg) * 8192, and dataLength from the
        // file. With 2 PRG banks, 1 CHR bank and 100 data bytes they are 40960 and 100.
        int32_t imageBytes, dataLength;
        std::string title;
    };
    // A title is taken only when exactly 128 bytes follow the announced data: 24704 - 24576 = 128
    // gives one, while 127 or 129 give the placeholder "---". The rejected rows expect the
    // placeholder with a space on either side, and their lengths are still worked out.
    const Row rows[] = {
        {"1 + 1 banks, no trailer", {}, true, 24576, 24576, "---"},
        {"title trailer", {.trailer = Trailer("ZELDA II")}, true, 24576, 24704, "ZELDA II"},
        {"one byte too many is no trailer",
         {.trailer = Trailer("ZELDA") + "x"},
         true,
         24576,
         24705,
         "---"},
        {"one byte too few is no trailer",
         {.trailer = Trailer("ZELDA").substr(1)},
         true,
         24576,
         24703,
         "---"},
        {"2 + 4 banks", {.prg = 2, .chr = 4, .flags6 = 0x30}, true, 65536, 65536, "---"},
        {"no banks, title only", {.prg = 0, .chr = 0, .trailer = Trailer("T")}, true, 0, 128, "T"},
        {"no banks, no title", {.prg = 0, .chr = 0}, true, 0, 0, "---"},
        {"short file", {.prg = 2, .dataBytes = 100}, true, 40960, 100, "---"},
        {"largest header, header only",
         {.prg = 255, .chr = 255, .dataBytes = 0},
         true,
         6266880,
         0,
         "---"},
        {"lower-case signature", {.id = "nes"}, false, 24576, 24576, " --- "},
        {"byte 3 not 26", {.eof = 0x1B}, false, 24576, 24576, " --- "},
    };
    for (bool loadData : {false, true}) {
        for (const Row& r : rows) {
            // The file read must give exactly what the bytes give.
            Fields from[2];
            for (Source source : {Source::Bytes, Source::File}) {
                SCOPED_TRACE(std::string(r.what) + (loadData ? ", with data" : ", header only") +
                             (source == Source::File ? ", from a file" : ", from bytes"));
                const Bytes file = MakeImage(r.layout);
                // Both sources start from the same marker bytes, so the second read cannot pass on
                // an image the first one left.
                ROM_Image.assign(3, 0xEE);
                EXPECT_EQ(ReadFrom(source, file, loadData), r.result);
                EXPECT_EQ(ROM_Valid, r.result ? -1 : 0);
                EXPECT_EQ(ROM_ImageBytes, r.imageBytes);
                EXPECT_EQ(ROM_DataLength, r.dataLength);
                EXPECT_EQ(ROM_Title, r.title);
                EXPECT_EQ(ROM_Header.ID, r.layout.id);
                EXPECT_EQ(ROM_Header.PRGCount, r.layout.prg);
                EXPECT_EQ(ROM_Header.CHRCount, r.layout.chr);
                // Taken before the header-only branch leaves the loop body, so the comparison
                // after the loop covers both modes.
                from[static_cast<int>(source)] = Fields::Now();
                if (!loadData) {
                    EXPECT_EQ(ROM_Image, Bytes(3, 0xEE)) << "the image must be left as it was";
                    continue;
                }
                // The data from offset 16, zeros past a short file, no trailer bytes.
                ASSERT_EQ(ROM_Image.size(), static_cast<size_t>(r.imageBytes));
                // Every row builds a full 16-byte header, so the subtraction cannot wrap below
                // zero. Taking the smaller size leaves a trailer out. The rejected rows come here
                // too: a bad signature does not stop the data from being loaded.
                const size_t present = std::min<size_t>(file.size() - 16, ROM_Image.size());
                EXPECT_TRUE(
                    std::equal(ROM_Image.begin(), ROM_Image.begin() + present, file.begin() + 16));
                // For the short file this covers 40960 - 100 = 40860 bytes; for a complete one the
                // range is empty.
                EXPECT_TRUE(std::all_of(ROM_Image.begin() + present, ROM_Image.end(),
                                        [](uint8_t b) { return b == 0; }));
            }
            EXPECT_TRUE(from[0] == from[1]) << r.what << ": the file and its bytes differ";
        }
    }
}

// The rows fix the order of the steps: spaces are trimmed off both ends of the 128 bytes, then the
// text is cut at the first zero, CR or LF, and byte 255 becomes a space only after the trimming.
// "AB", three spaces and a CR keep those spaces because the CR stood between them and the end.
TEST_F(ReaderTest, TitleCleaning) {
    struct Row {
        const char* what;
        std::string trailer; // padded with zero bytes to 128
        std::string title;   // UTF-8
    };
    // The literals are split after \xFF because a hex escape would take the following letter as
    // another digit. The text with a leading zero passes its length, since a C string would end
    // there.
    const Row rows[] = {
        {"seven letters then zeros", "QUILLAR", "QUILLAR"},
        {"all spaces", std::string(128, ' '), ""},
        {"all zeros", "", ""},
        {"leading spaces trimmed", "   AB", "AB"},
        {"spaces before a CR stay", "AB   \r" + std::string(122, ' '), "AB   "},
        {"cut at LF", "AB\nCD", "AB"},
        {"cut at CR", "AB\rCD", "AB"},
        {"zero is not a space", std::string("\0  AB", 5), ""},
        {"255 becomes a space",
         "A\xFF"
         "B",
         "A B"},
        {"255 after trimming stays a space",
         "\xFF"
         "AB" +
             std::string(125, ' '),
         " AB"},
        {"Latin-1 letters", "Pok\xE9mon \xC6", "Pok\xC3\xA9mon \xC3\x86"},
        {"128 letters, no zero", std::string(128, 'x'), std::string(128, 'x')},
        {"spaces before the zeros stay", "  A  B  ", "A  B  "},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(ROM_ParseImage(MakeImage({.trailer = Trailer(r.trailer)}), false)) << r.what;
        EXPECT_EQ(ROM_Title, r.title) << r.what;
    }
}

TEST_F(ReaderTest, BadSignatureKeepsTheFlagsOfTheLastValidFile) {
    for (Source source : {Source::Bytes, Source::File}) {
        SCOPED_TRACE(source == Source::File ? "from a file" : "from bytes");
        // 0x3F gives mapper 3 and sets all four flag bits, while the wrong-letter file below
        // carries 0x10, mapper 1 with no flags, so decoding the bad file would show.
        ASSERT_TRUE(ReadFrom(source, MakeImage({.flags6 = 0x3F, .flags7 = 0x00}), false));
        ASSERT_EQ(ROM_Mapper, 3);

        struct Row {
            const char* what;
            Bytes file;
            std::string id;
            int32_t dataLength;
        };
        const Bytes headerOnly = MakeImage({.flags6 = 0x10, .id = "NEZ", .dataBytes = 0});
        // Missing ID bytes read as zero and the ID stays three bytes long. "NES" alone is refused
        // too, because byte 3 is then not 26.
        const Row rows[] = {
            {"wrong letter", MakeImage({.flags6 = 0x10, .id = "NEZ"}), "NEZ", 24576},
            {"empty file", {}, std::string(3, '\0'), -16},
            {"file shorter than the header", {'N', 'E', 'S'}, "NES", -13},
            {"header cut before byte 3", Bytes(headerOnly.begin(), headerOnly.begin() + 3), "NEZ",
             -13},
        };
        for (const Row& r : rows) {
            EXPECT_FALSE(ReadFrom(source, r.file, true)) << r.what;
            EXPECT_EQ(ROM_Valid, 0) << r.what;
            EXPECT_EQ(ROM_Header.ID, r.id) << r.what;
            EXPECT_EQ(ROM_DataLength, r.dataLength) << r.what;
            EXPECT_EQ(ROM_Mapper, 3) << r.what;
            EXPECT_EQ(ROM_MirrorV + ROM_Battery + ROM_Trainer + ROM_FourScreen, 4) << r.what;
        }

        // A bad file's title is the raw trailer, uncleaned.
        const std::string raw = Trailer("  AB\r");
        EXPECT_FALSE(ReadFrom(source, MakeImage({.eof = 0, .trailer = raw}), false));
        EXPECT_EQ(ROM_Title, raw);
    }
}

// A bad signature sets ROM_Valid to 0, but a file that is not opened leaves even that field alone,
// so only the returned false reports it.
TEST_F(ReaderTest, FileThatCannotBeOpenedChangesNothing) {
    std::filesystem::create_directory(dir_ + "/FOLDER.NES");
    // Neither is read: a pipe would wait for a writer, a device never ends
    // or reads as an empty file.
    ASSERT_EQ(mkfifo((dir_ + "/PIPE.NES").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/null", dir_ + "/NULL.NES");
    struct Row {
        const char *what, *folder, *name;
    };
    // A null folder keeps the scratch folder; the device row brings its own, so that folder and
    // name together give /dev/null.
    const Row rows[] = {
        {"missing file", nullptr, "MISSING.NES"},
        {"no file clicked", nullptr, ""},
        {"nothing chosen at all", "", ""},
        {"a folder", nullptr, "FOLDER.NES"},
        {"a named pipe", nullptr, "PIPE.NES"},
        {"a device", "/dev/", "null"},
        {"a link to a device", nullptr, "NULL.NES"},
    };
    for (bool loadData : {false, true}) {
        for (const Row& r : rows) {
            FillWithOldValues();
            const Fields before = Fields::Now();
            if (r.folder) ROM_Folder = r.folder;
            ROM_FileName = r.name;
            EXPECT_FALSE(ROM_ReadImage(loadData)) << r.what;
            EXPECT_TRUE(Fields::Now() == before) << r.what << ": a field changed";
            ROM_Folder = dir_ + "/";
        }
    }
}

TEST_F(ReaderTest, MapperAndFlags) {
    struct Row {
        uint8_t flags6, flags7;
        int16_t mapper;
        uint8_t mirror, battery, trainer, four;
    };
    // With the high half of Flags7 zero, the mapper is Flags6 >> 4: 0x31 gives 3. Otherwise the
    // rows expect the whole of Flags6 plus that high half in place: 0x31 + 0x40 = 113. The low
    // half of Flags7 never counts, and bits 0 to 3 of Flags6 are mirror, battery, trainer and
    // four.
    const Row rows[] = {
        {0x00, 0x00, 0, 0, 0, 0, 0},  {0x31, 0x00, 3, 1, 0, 0, 0},   {0x31, 0x40, 113, 1, 0, 0, 0},
        {0x00, 0x40, 64, 0, 0, 0, 0}, {0x01, 0x44, 65, 1, 0, 0, 0},  {0x10, 0x00, 1, 0, 0, 0, 0},
        {0x0F, 0x0F, 0, 1, 1, 1, 1},  {0x10, 0x10, 32, 0, 0, 0, 0},  {0xF2, 0x00, 15, 0, 1, 0, 0},
        {0x04, 0x00, 0, 0, 0, 1, 0},  {0xFF, 0xF0, 495, 1, 1, 1, 1}, {0x08, 0x1F, 24, 0, 0, 0, 1},
    };
    for (const Row& r : rows) {
        // No row expects -1, so a mapper the reader failed to set cannot pass.
        ROM_Mapper = -1;
        ASSERT_TRUE(ROM_ParseImage(MakeImage({.flags6 = r.flags6, .flags7 = r.flags7}), false));
        SCOPED_TRACE(testing::Message()
                     << "Flags6 " << int{r.flags6} << ", Flags7 " << int{r.flags7});
        EXPECT_EQ(ROM_Mapper, r.mapper);
        EXPECT_EQ(ROM_MirrorV, r.mirror);
        EXPECT_EQ(ROM_Battery, r.battery);
        EXPECT_EQ(ROM_Trainer, r.trainer);
        EXPECT_EQ(ROM_FourScreen, r.four);
    }
}

// The trainer bit is reported but moves nothing: the data still starts at offset 16.
TEST_F(ReaderTest, TrainerBitSkipsNothing) {
    const Bytes file = MakeImage({.flags6 = 0x04});
    ASSERT_TRUE(ROM_ParseImage(file, true));
    EXPECT_EQ(ROM_Trainer, 1);
    EXPECT_TRUE(std::equal(ROM_Image.begin(), ROM_Image.end(), file.begin() + 16));
}

TEST_F(ReaderTest, OpenPathTakesPrecedence) {
    // On a case-sensitive file system the upper-case name may not exist.
    Choose("real name.nes", MakeImage({.trailer = Trailer("REAL")}));
    ROM_OpenPath = dir_ + "/real name.nes";
    ROM_FileName = "REAL NAME.NES";
    EXPECT_TRUE(ROM_ReadImage(false));
    EXPECT_EQ(ROM_Title, "REAL");
    // Without the open path the reader falls back to folder and name, which match no file as long
    // as the temporary folder is case-sensitive.
    ROM_OpenPath.clear();
    EXPECT_FALSE(ROM_ReadImage(false));
}

// No fixture resets ROM_OpenPath here. The checks in the loop are EXPECT, so a failure still lets
// the test reach the line that clears it.
TEST(PublicImages, ReadAsOneBankCartridges) {
    const std::filesystem::path folder = QUILLARO_PUBLIC_ROMS;
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no public images here";
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".nes" && ext != ".NES") continue;
        ROM_OpenPath = entry.path().string();
        EXPECT_TRUE(ROM_ReadImage(true)) << ROM_OpenPath;
        EXPECT_EQ(ROM_Mapper, 0) << ROM_OpenPath;
        EXPECT_EQ(ROM_Image.size(), static_cast<size_t>(ROM_ImageBytes));
        EXPECT_EQ(ROM_Title, "---") << ROM_OpenPath;
        ++read;
    }
    ROM_OpenPath.clear();
    if (read == 0) GTEST_SKIP() << "no images in " << folder;
}

} // namespace
