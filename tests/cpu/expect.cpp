#include "tests/cpu/expect.h"

#include <cctype>
#include <cstdio>

#include "cpu/opcode_data.h"

namespace cpucheck {

namespace {

// The expected value's own text, unless it is only the number again.
std::string Source(const char* text) {
    // A literal such as 0x80 or -1 begins with a digit or a minus and is dropped, while k.result
    // comes back as " (k.result)". The cast matters because isdigit is undefined for a negative
    // char.
    if (text == nullptr || *text == 0 || std::isdigit(static_cast<unsigned char>(*text)) ||
        *text == '-')
        return "";
    return std::string(" (") + text + ")";
}

// OpcodeText returns before asking for AM_NONE, so "?" is left for a value that has no case here.
const char* ModeText(int mode) {
    switch (mode) {
    case AM_ABSX: return "abs,X";
    case AM_IMM: return "#imm";
    case AM_REL: return "rel";
    case AM_ABSY: return "abs,Y";
    case AM_ABS: return "abs";
    case AM_ZP: return "zp";
    case AM_ZPX: return "zp,X";
    case AM_ZPY: return "zp,Y";
    case AM_IMPL: return "implied";
    case AM_INDX: return "(zp,X)";
    case AM_INDY: return "(zp),Y";
    case AM_IND: return "(abs)";
    default: return "?";
    }
}

} // namespace

std::string Hex(int64_t value) {
    // Negating after the conversion to unsigned avoids overflow on the lowest int64_t.
    const uint64_t magnitude = value < 0 ? -static_cast<uint64_t>(value) : value;
    char buf[24];
    // The widths are minimums: $100 prints as $0100, and $1C000 keeps its five digits.
    std::snprintf(buf, sizeof buf, magnitude > 0xFF ? "$%04llX" : "$%02llX",
                  static_cast<unsigned long long>(magnitude));
    return (value < 0 ? "-" : "") + std::string(buf);
}

std::string FlagText(int64_t flag) {
    if (flag == -1) return "set";
    if (flag == 0) return "clear";
    // A stray 1 keeps its number here, so a mismatch with -1 does not read as set against set.
    return std::to_string(flag) + " (set, but not the -1 a flag holds)";
}

// Goes from bit 7 down, so names come out in the order N V B D I Z C: $81 gives "$81 (N C set; V B
// D I Z clear)".
std::string StatusText(int64_t p) {
    static const char* const kNames[8] = {"C", "Z", "I", "D", "B", "", "V", "N"};
    std::string set, clear;
    for (int bit = 7; bit >= 0; --bit) {
        if (bit == 5) continue; // never composed
        std::string& into = (p >> bit & 1) ? set : clear;
        into += (into.empty() ? "" : " ") + std::string(kNames[bit]);
    }
    std::string text = Hex(p) + " (";
    if (!set.empty()) text += set + " set";
    if (!set.empty() && !clear.empty()) text += "; ";
    if (!clear.empty()) text += clear + " clear";
    // The loop skips bit 5, so it is mentioned only here, and only when set.
    if (p & 0x20) text += "; bit 5 set";
    return text + ")";
}

std::string ModeName(int64_t mode) {
    static const char* const kNames[] = {"",        "AM_ABSX", "AM_IMM", "AM_REL", "AM_ABSY",
                                         "AM_ABS",  "AM_ZP",   "AM_ZPX", "AM_ZPY", "AM_IMPL",
                                         "AM_INDX", "AM_INDY", "AM_IND", "AM_NONE"};
    const std::string number = "(" + std::to_string(mode) + ")";
    // Checked before indexing, so no mode reads outside kNames. The names must stay in the
    // enumerators' numeric order; the empty first entry fills index 0.
    if (mode < AM_ABSX || mode > AM_NONE) return "no mode " + number;
    return std::string(kNames[mode]) + " " + number;
}

// Compares addresses, not contents, so two registers holding the same byte are still told apart.
std::string RegisterName(const int16_t* reg) {
    if (reg == &CPU_A) return "CPU_A";
    if (reg == &CPU_X) return "CPU_X";
    if (reg == &CPU_Y) return "CPU_Y";
    if (reg == &CPU_S) return "CPU_S";
    return "a value that is no register";
}

std::string OpcodeText(int opcode) {
    // The mask keeps the index within 0 to 255, while the text shows the whole value: $169 is
    // looked up as $69 but printed as $0169.
    const OpcodeEntry& e = cpu::kOpcodes[opcode & 0xFF];
    if (e.AddrMode == AM_NONE) return "opcode " + Hex(opcode) + " (not listed)";
    return "opcode " + Hex(opcode) + " (" + e.Mnemonic + " " + ModeText(e.AddrMode) + ")";
}

::testing::AssertionResult SameHex(const char* actualText, const char* expectedText, int64_t actual,
                                   int64_t expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << Hex(actual) << ", expected "
                                         << Hex(expected) << Source(expectedText);
}

::testing::AssertionResult SameFlag(const char* actualText, const char* expectedText,
                                    int64_t actual, int64_t expected) {
    // Exact equality, not truth: 1 against -1 fails although both count as set.
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualText << " is " << FlagText(actual) << ", expected " << FlagText(expected)
           << Source(expectedText);
}

::testing::AssertionResult SameStatus(const char* actualText, const char* expectedText,
                                      int64_t actual, int64_t expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualText << " is " << StatusText(actual) << ", expected " << StatusText(expected)
           << Source(expectedText);
}

::testing::AssertionResult SameMode(const char* actualText, const char* expectedText,
                                    int64_t actual, int64_t expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualText << " is " << ModeName(actual) << ", expected " << ModeName(expected)
           << Source(expectedText);
}

} // namespace cpucheck
