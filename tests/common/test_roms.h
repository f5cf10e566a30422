// The test cartridges assembled into the build (QUILLARO_ROM_DIR, set by each
// test program that runs them), and a whole file read back as bytes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// build/tests/roms/NAME.nes
inline std::string RomPath(const std::string& name) {
    return std::string(QUILLARO_ROM_DIR) + "/" + name + ".nes";
}

// The file's bytes; empty when it cannot be read.
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
