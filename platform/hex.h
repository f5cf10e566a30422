// Fixed-width upper-case hexadecimal, as CRC-32s and addresses are written
// in file names, messages, movies and reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The low `digits` hexadecimal digits of v (1 to 8), zeros in front.
inline std::string Hex_Fixed(uint32_t v, int digits) {
    char text[9];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(v));
    return text;
}
