// Checks of processor state whose failures read in the processor's terms:
// bytes and addresses in hexadecimal, flags as set or clear, the status
// byte flag by flag, an addressing mode by name, an opcode with its mnemonic
// and mode. Each compares
// exactly as EXPECT_EQ would; only the message differs, e.g.
//   CPU_A is $7F, expected $80 (k.result)
//   Flag_C is clear, expected set (k.c)
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cpucheck {

std::string Hex(int64_t value);     // "$5A", "$C000", "-$02"
std::string FlagText(int64_t flag); // "set" (-1), "clear" (0), else the value and why
std::string StatusText(int64_t p);  // "$93 (N B Z C set; V D I clear)"
// "opcode $69 (ADC #imm)", "opcode $02 (not listed)"
std::string OpcodeText(int opcode);
std::string ModeName(int64_t mode); // "AM_IMM (2)"
// "CPU_X" for &CPU_X, and so on for the five registers.
std::string RegisterName(const int16_t* reg);

::testing::AssertionResult SameHex(const char* actualText, const char* expectedText, int64_t actual,
                                   int64_t expected);
::testing::AssertionResult SameFlag(const char* actualText, const char* expectedText,
                                    int64_t actual, int64_t expected);
::testing::AssertionResult SameStatus(const char* actualText, const char* expectedText,
                                      int64_t actual, int64_t expected);
::testing::AssertionResult SameMode(const char* actualText, const char* expectedText,
                                    int64_t actual, int64_t expected);

} // namespace cpucheck

#define EXPECT_HEX_EQ(actual, expected) EXPECT_PRED_FORMAT2(::cpucheck::SameHex, actual, expected)
#define ASSERT_HEX_EQ(actual, expected) ASSERT_PRED_FORMAT2(::cpucheck::SameHex, actual, expected)
#define EXPECT_FLAG_EQ(actual, expected) EXPECT_PRED_FORMAT2(::cpucheck::SameFlag, actual, expected)
#define EXPECT_STATUS_EQ(actual, expected)                                                         \
    EXPECT_PRED_FORMAT2(::cpucheck::SameStatus, actual, expected)
#define EXPECT_MODE_EQ(actual, expected) EXPECT_PRED_FORMAT2(::cpucheck::SameMode, actual, expected)
