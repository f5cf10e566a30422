// PNG files of pictures in the surfaces' packed colours (red + 256 * green +
// 65536 * blue): 8-bit RGB, not interlaced, compressed with zlib. Qt-free, so
// the headless runner and the tests can write and compare screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // row by row from the top-left corner
};

// Writes width x height pixels, row by row; false, with errno saying why,
// when the file cannot be written. A file (or a symbolic link to one) at path
// is replaced whole or left exactly as it was; one that cannot be written (no
// write permission, or no write bit at all, even for root) is refused. The
// replaced file keeps its mode, and its owner and group where the process may
// set them. A device or pipe at path is written to as it is. Nothing at path
// is ever removed; the temporary files ".quillaro-png-XXXXXX" that writers
// killed part-way left in the folder are, at the next write there.
bool Png_Write(const std::string& path, int width, int height, const uint32_t* pixels);

// Reads an 8-bit RGB, non-interlaced PNG (any row filter). False, with a
// reason in error, for anything else: a missing file, another pixel format,
// a damaged or truncated file, or a picture larger than 8192 x 8192.
bool Png_Read(const std::string& path, PngImage& image, std::string& error);
