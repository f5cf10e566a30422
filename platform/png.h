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

// The PNG file of width x height pixels, row by row, in `file`; false with
// EINVAL for a side of 0 or over 8192.
bool Png_Encode(int width, int height, const uint32_t* pixels, std::vector<unsigned char>& file);

// Writes that file to path through the programs' one file writer
// (File_Write in platform/file.h: a file replaced whole or left as it was, a
// file that may not be written refused, a device or pipe written in place);
// false, with errno saying why, when it cannot be written.
bool Png_Write(const std::string& path, int width, int height, const uint32_t* pixels);

// Reads an 8-bit RGB or RGBA, non-interlaced PNG (any row filter); of RGBA
// the colours are kept and the alpha is not. False, with a reason in error,
// for anything else: a missing file, another pixel format, a damaged or
// truncated file, or a picture larger than 8192 x 8192.
bool Png_Read(const std::string& path, PngImage& image, std::string& error);
