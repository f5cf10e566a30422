// iNES images assembled in memory and written to a temporary folder, for the
// reader and the load command.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cartridge/ines.h"
#include "tests/common/scratch_folder.h"

using Bytes = std::vector<uint8_t>;

// The data byte at offset i of an image: varied enough that a bank placed
// from the wrong offset, or a byte dropped, never matches by accident.
inline uint8_t DataByte(size_t i) {
    return static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
}

struct ImageLayout {
    uint8_t prg = 1, chr = 1, flags6 = 0, flags7 = 0;
    std::string id = "NES";
    uint8_t eof = 0x1A;
    long dataBytes = -1;      // how many data bytes the file holds; -1: all the header announces
    std::string trailer = {}; // appended after the data when not empty
};

inline Bytes MakeImage(const ImageLayout& s) {
    Bytes b(16, 0);
    for (size_t i = 0; i < 3 && i < s.id.size(); ++i)
        b[i] = static_cast<uint8_t>(s.id[i]);
    b[3] = s.eof;
    b[4] = s.prg;
    b[5] = s.chr;
    b[6] = s.flags6;
    b[7] = s.flags7;
    const long full = (s.chr + 2L * s.prg) * 8192;
    const long n = s.dataBytes < 0 ? full : s.dataBytes;
    for (long i = 0; i < n; ++i)
        b.push_back(DataByte(static_cast<size_t>(i)));
    b.insert(b.end(), s.trailer.begin(), s.trailer.end());
    return b;
}

// A 128-byte title trailer: the given text, then zero bytes.
inline std::string Trailer(const std::string& text) {
    std::string t = text;
    t.resize(128, '\0');
    return t;
}

class ImageFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ROM_Folder = dir_ + "/";
        ROM_FileName.clear();
        ROM_OpenPath.clear();
    }

    // Writes the file and makes it the chosen one, as a click in the browser does.
    void Choose(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        ROM_FileName = name;
    }

    ScratchFolder scratch_{"rom"};
    const std::string dir_ = scratch_.Path();
};
