// The program's booleans are 16-bit integers, True = -1 and False = 0, as the
// designed globals hold them (a test of a flag is a test for non-zero).
#pragma once

#include <cstdint>

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;
inline constexpr int16_t Bool16(bool b) { return b ? kTrue : kFalse; }
