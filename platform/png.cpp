/*
 * Turns packed-colour pixels into PNG bytes and back, with zlib doing the compression and the
 * checksums. Encoding builds the whole file in memory, so writing hands over finished bytes only
 * and a failed encode never reaches the path. Reading goes in stages that depend on each other:
 * walk the chunks, inflate the joined data, undo the row filters, then pack the colours. The
 * settings taken from the header chunk size every later stage.
 */
#include "platform/png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/file.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Both directions use this limit, and it keeps the buffer sizes small: 8192 rows of RGBA take 8192
// * (1 + 4 * 8192) = 268,443,648 bytes, which fits in 32 bits.
constexpr int kMaxSide = 8192;

void PutBE32(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Needs four readable bytes at p. The bytes are widened to unsigned before the shift, because a
// byte of 0x80 or more shifted by 24 would not fit in a signed int.
uint32_t GetBE32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void PutChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data,
              size_t size) {
    PutBE32(out, static_cast<uint32_t>(size));
    // Taken after the length is written, so that the checksum below starts at the type.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    // The CRC covers the type and the data, not the length.
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    PutBE32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour nearest to a + b - c. With a = 10, b = 20, c = 15 the estimate is 15, so c
// is returned. On a tie a goes before b and b before c; another order would decode some pictures
// wrongly.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

} // namespace

bool Png_Encode(int width, int height, const uint32_t* pixels, std::vector<unsigned char>& file) {
    file.clear();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        errno = EINVAL;
        return false;
    }

    // Every row starts with filter type 0 (none); flat pictures compress well
    // enough without a filter.
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    std::vector<unsigned char> raw(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = raw.data() + rowBytes * y;
        row[0] = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * width + x];
            // Red sits in the lowest byte: 0x332211 is stored as 0x11, 0x22, 0x33. The top byte of
            // the pixel is dropped.
            row[1 + 3 * x] = static_cast<unsigned char>(c);
            row[2 + 3 * x] = static_cast<unsigned char>(c >> 8);
            row[3 + 3 * x] = static_cast<unsigned char>(c >> 16);
        }
    }
    // Goes in as the room available and comes back as the bytes used. The vector keeps its
    // worst-case size, so the IDAT chunk must be written with this count and not with
    // packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        errno = ENOMEM;
        return false;
    }

    file.assign(std::begin(kSignature), std::end(kSignature));
    std::vector<unsigned char> header;
    PutBE32(header, static_cast<uint32_t>(width));
    PutBE32(header, static_cast<uint32_t>(height));
    // 8 bits per channel, colour type 2 (RGB), deflate, filter method 0, no interlace
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(file, "IHDR", header.data(), header.size());
    PutChunk(file, "IDAT", packed.data(), packedSize);
    PutChunk(file, "IEND", nullptr, 0);
    return true;
}

bool Png_Write(const std::string& path, int width, int height, const uint32_t* pixels) {
    std::vector<unsigned char> file;
    return Png_Encode(width, height, pixels, file) &&
           File_Write(path, reinterpret_cast<const char*>(file.data()), file.size());
}

bool Png_Read(const std::string& path, PngImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (file.size() < 8 ||
        !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        error = "not a PNG file";
        return false;
    }

    int width = 0, height = 0;
    size_t channels = 3; // RGB; RGBA has a fourth byte per pixel, alpha
    bool sawHeader = false, sawEnd = false;
    std::vector<unsigned char> packed;
    for (size_t at = 8; at < file.size() && !sawEnd;) {
        // A chunk has 12 bytes besides its data: length, type and CRC. This test also keeps the
        // subtraction in the next size check from wrapping below zero.
        if (file.size() - at < 12) {
            error = "truncated chunk";
            return false;
        }
        const uint32_t size = GetBE32(&file[at]);
        if (size > file.size() - at - 12) {
            error = "truncated chunk";
            return false;
        }
        const unsigned char* type = &file[at + 4];
        const unsigned char* data = &file[at + 8];
        const uLong crc = crc32(0L, type, size + 4);
        if (crc != GetBE32(data + size)) {
            error = "damaged chunk (CRC)";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            if (size != 13) {
                error = "bad IHDR";
                return false;
            }
            const uint32_t w = GetBE32(data), h = GetBE32(data + 4);
            // Compared while still unsigned, so a huge value cannot turn negative in the
            // conversion to int.
            if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
                error = "unsupported size";
                return false;
            }
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 ||
                data[11] != 0 || data[12] != 0) {
                error = "not an 8-bit RGB or RGBA, non-interlaced picture";
                return false;
            }
            channels = data[9] == 6 ? 4 : 3;
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            sawHeader = true;
        } else if (name == "IDAT") {
            // One compressed stream may be split over several IDAT chunks, so the pieces are
            // joined in file order before inflating.
            packed.insert(packed.end(), data, data + size);
        } else if (name == "IEND") {
            sawEnd = true;
        }
        // Chunks of other names have had their CRC checked too, but are otherwise skipped.
        at += 12 + size;
    }
    if (!sawHeader || !sawEnd) {
        error = "missing IHDR or IEND";
        return false;
    }

    const size_t rowBytes = 1 + channels * static_cast<size_t>(width);
    std::vector<unsigned char> raw(rowBytes * height);
    // Data that inflates to more than the buffer makes uncompress fail; data that ends early
    // succeeds with a smaller count, which is why the size is compared as well.
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        rawSize != raw.size()) {
        error = "damaged picture data";
        return false;
    }

    // Undo the row filters in place: each byte is predicted from the byte one
    // pixel to the left (a), above (b) and above-left (c).
    const size_t bpp = channels;
    // Rows must go from the top down and bytes from left to right, since each prediction uses
    // neighbours that are already restored.
    for (int y = 0; y < height; ++y) {
        unsigned char* row = raw.data() + rowBytes * y;
        const unsigned char* above = y > 0 ? row - rowBytes : nullptr;
        const int filter = row[0];
        if (filter > 4) {
            error = "unknown row filter";
            return false;
        }
        for (size_t i = 1; i < rowBytes; ++i) {
            // Index 0 is the filter byte, so the first pixel has no left neighbour: in RGB, bytes
            // 1 to 3 use 0 and byte 4 uses byte 1.
            const int a = i > bpp ? row[i - bpp] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i > bpp ? above[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default: break;
            }
            // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
            row[i] = static_cast<unsigned char>(row[i] + predicted);
        }
    }

    // The caller's image is first touched here, after the last check, so a failed read leaves it
    // as it was.
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = raw.data() + rowBytes * y + 1;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + channels * x; // alpha, if any, is not kept
            image.pixels[static_cast<size_t>(y) * width + x] = p[0] + 256u * p[1] + 65536u * p[2];
        }
    }
    return true;
}
