// The runner's PNG files: what is written reads back pixel for pixel, and a
// damaged or foreign file is refused rather than misread.

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/png.h"

namespace {

namespace fs = std::filesystem;

// The tests share this folder and use fixed file names, so a later run overwrites what an earlier
// one left.
const std::string kScratch = QUILLARO_BINARY_DIR "/tests/platform/scratch";

std::string Path(const std::string& name) {
    fs::create_directories(kScratch);
    return kScratch + "/" + name;
}

// A file that can't be opened gives an empty vector, not an error. Binary mode keeps line-end
// bytes as they are.
std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier contents. The temporary stream closes at the end of the statement, so the
// file is complete when the caller reads it.
void Save(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 5 x 3 picture in which every channel of every pixel differs.
std::vector<uint32_t> Picture() {
    std::vector<uint32_t> pixels;
    // The product is taken before the XOR. At i = 14 it is 0xD3B492, so values stay within 24 bits
    // and survive a file that stores three bytes per pixel.
    for (uint32_t i = 0; i < 15; ++i)
        pixels.push_back(i * 0x0F1F2Fu ^ 0x00A05010u);
    return pixels;
}

TEST(Png, ReadsBackWhatWasWritten) {
    const std::vector<uint32_t> pixels = Picture();
    const std::string path = Path("round.png");
    // Width and height differ, so swapping them anywhere on the way would show.
    ASSERT_TRUE(Png_Write(path, 5, 3, pixels.data()));
    PngImage image;
    std::string error;
    ASSERT_TRUE(Png_Read(path, image, error)) << error;
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.pixels, pixels);
}

// Rows written with each of the five filters by hand: the reader undoes them.
TEST(Png, UndoesEveryRowFilter) {
    const int w = 3, h = 5;
    const std::vector<unsigned char> rgb = {10, 20,  30, 40,  50,  60,  70,  80,  90, 200, 10, 5,
                                            7,  9,   11, 250, 251, 252, 1,   2,   3,  4,   5,  6,
                                            7,  8,   9,  90,  80,  70,  60,  50,  40, 30,  20, 10,
                                            0,  255, 0,  255, 0,   255, 128, 128, 128};
    std::vector<unsigned char> raw;
    // Five rows, one for each filter type; every row becomes its type byte and nine filtered
    // bytes, 50 bytes in all.
    for (int y = 0; y < h; ++y) {
        const int filter = y; // 0 none, 1 sub, 2 up, 3 average, 4 Paeth
        raw.push_back(static_cast<unsigned char>(filter));
        for (int i = 0; i < 3 * w; ++i) {
            const int x = rgb[3 * w * y + i];
            // The neighbours are the same channel of the pixel to the left (a), above (b) and
            // above left (c), three bytes apart, and count as 0 outside the picture. They come
            // from the unfiltered bytes, because those are what a reader has restored by then.
            const int a = i >= 3 ? rgb[3 * w * y + i - 3] : 0;
            const int b = y > 0 ? rgb[3 * w * (y - 1) + i] : 0;
            const int c = y > 0 && i >= 3 ? rgb[3 * w * (y - 1) + i - 3] : 0;
            int p = 0;
            if (filter == 1) p = a;
            if (filter == 2) p = b;
            // Summed as int, so 200 + 100 does not wrap, and halved rounding down: (0 + 1) / 2 is
            // 0.
            if (filter == 3) p = (a + b) / 2;
            if (filter == 4) {
                // Paeth takes the neighbour nearest to a + b - c. In the last row at i = 6, a =
                // 255, b = 30 and c = 60 give e = 225 and distances 30, 195 and 165, so a is
                // chosen.
                const int e = a + b - c, pa = std::abs(e - a), pb = std::abs(e - b),
                          pc = std::abs(e - c);
                // On a tie the order is a, then b, then c. The reader must decide alike, or it
                // adds back a different prediction.
                p = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            // The difference is kept modulo 256. In row 1 at i = 3, 7 - 200 = -193 is stored as
            // 63, and the reader gets 200 + 63 = 263, which is 7 again.
            raw.push_back(static_cast<unsigned char>(x - p));
        }
    }
    // Take a file of the same size from the writer and replace its data.
    const std::string path = Path("filters.png");
    // The blank picture supplies a valid signature, an IHDR for this size and an IEND; its pixels
    // are thrown away.
    std::vector<uint32_t> blank(w * h, 0);
    ASSERT_TRUE(Png_Write(path, w, h, blank.data()));
    std::vector<unsigned char> file = Bytes(path);
    // On entry to compress this is the room available, on return the length used, hence the resize
    // below.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())), Z_OK);
    packed.resize(packedSize);
    // A chunk's CRC covers its type and data but not its length, so the type goes in front of the
    // data here.
    std::vector<unsigned char> idat = {'I', 'D', 'A', 'T'};
    idat.insert(idat.end(), packed.begin(), packed.end());
    const uLong crc = crc32(0, idat.data(), uInt(idat.size()));
    // The IHDR chunk takes 4 bytes of length, 4 of type, 13 of data and 4 of CRC, 25 together.
    std::vector<unsigned char> rebuilt(file.begin(), file.begin() + 8 + 25); // signature, IHDR
    // PNG numbers are stored high byte first, and the length counts the data without the four type
    // bytes, so it is packedSize and not idat.size().
    for (int s = 24; s >= 0; s -= 8)
        rebuilt.push_back(static_cast<unsigned char>(packedSize >> s));
    rebuilt.insert(rebuilt.end(), idat.begin(), idat.end());
    for (int s = 24; s >= 0; s -= 8)
        rebuilt.push_back(static_cast<unsigned char>(crc >> s));
    // IEND has no data: length, type and CRC make 12 bytes.
    rebuilt.insert(rebuilt.end(), file.end() - 12, file.end()); // IEND
    Save(path, rebuilt);

    PngImage image;
    std::string error;
    ASSERT_TRUE(Png_Read(path, image, error)) << error;
    // Red is the low byte: the first pixel, 10, 20, 30, must read as 0x1E140A.
    for (int i = 0; i < w * h; ++i)
        EXPECT_EQ(image.pixels[i], rgb[3 * i] + 256u * rgb[3 * i + 1] + 65536u * rgb[3 * i + 2])
            << "pixel " << i;
}

struct Damage {
    const char* name;
    void (*apply)(std::vector<unsigned char>&);
};

TEST(Png, RefusesDamagedAndForeignFiles) {
    // Offsets in the written file: signature 0-7, IHDR length 8-11, type 12-15, data 16-28, CRC
    // 29-32; the next chunk's length starts at 33 and its data at 41. Cutting 20 bytes removes the
    // 12 of IEND and 8 of the chunk before it.
    const Damage damages[] = {
        {"empty", [](std::vector<unsigned char>& f) { f.clear(); }},
        {"signature", [](std::vector<unsigned char>& f) { f[1] = 'p'; }},
        {"cut in the data", [](std::vector<unsigned char>& f) { f.resize(f.size() - 20); }},
        {"no IEND", [](std::vector<unsigned char>& f) { f.resize(f.size() - 12); }},
        {"flipped data byte (CRC)", [](std::vector<unsigned char>& f) { f[45] ^= 0x40; }},
        {"huge chunk length", [](std::vector<unsigned char>& f) { f[33] = 0x7F; }},
        // Colour type 6 (RGBA), with the CRC mended so only the format is wrong.
        {"RGBA",
         [](std::vector<unsigned char>& f) {
             f[25] = 6;
             // 17 bytes from offset 12 are the chunk type and its 13 data bytes, the range the CRC
             // covers.
             const uLong crc = crc32(0, &f[12], 17);
             for (int i = 0; i < 4; ++i)
                 f[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
         }},
        {"width 0",
         [](std::vector<unsigned char>& f) {
             // The width is the first field of IHDR, four bytes. The CRC is mended below, so a
             // checksum test alone can't account for the refusal.
             f[16] = f[17] = f[18] = f[19] = 0;
             const uLong crc = crc32(0, &f[12], 17);
             for (int i = 0; i < 4; ++i)
                 f[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
         }},
    };
    const std::vector<uint32_t> pixels = Picture();
    const std::string good = Path("good.png");
    ASSERT_TRUE(Png_Write(good, 5, 3, pixels.data()));
    const std::vector<unsigned char> original = Bytes(good);
    for (const Damage& d : damages) {
        // A fresh copy for each case keeps the damage from adding up.
        std::vector<unsigned char> file = original;
        d.apply(file);
        const std::string path = Path("damaged.png");
        Save(path, file);
        // Image and error are new in each round, so the message checked below comes from this read
        // and not from the case before.
        PngImage image;
        std::string error;
        EXPECT_FALSE(Png_Read(path, image, error)) << d.name;
        EXPECT_FALSE(error.empty()) << d.name;
    }
    PngImage image;
    std::string error;
    EXPECT_FALSE(Png_Read(Path("no-such.png"), image, error));
}

TEST(Png, WriteFailsCleanly) {
    const std::vector<uint32_t> pixels = Picture();
    // Path() creates just the scratch folder itself, so this deeper folder is absent. In the next
    // call the folder exists and the zero width is what must be refused.
    EXPECT_FALSE(Png_Write(kScratch + "/no/such/folder/x.png", 5, 3, pixels.data()));
    EXPECT_FALSE(Png_Write(Path("zero.png"), 0, 3, pixels.data()));
}

} // namespace
