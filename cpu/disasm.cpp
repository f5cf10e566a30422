#include <cstdio>
#include <string>

#include "cpu/cpu.h"

namespace {

// The last line and register dump built. The debugger takes both as return
// values; nothing reads them back from here.
struct {
    std::string line;
    std::string registers;
} DebugText;

// Upper-case hexadecimal without leading zeros.
std::string H(uint32_t x) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%X", x);
    return buf;
}
// Fixed width: zeros in front, then the last n characters.
std::string Fixed(uint32_t x, size_t n) {
    const std::string s = std::string(n, '0') + H(x);
    return s.substr(s.size() - n);
}

// An instruction at the very top of memory may run past it: the entry at
// 65536 reads 0, and so does anything beyond, which is not in the array.
int ByteAt(int32_t a) {
    return (a >= 0 && a < kMemorySize) ? CPU_Memory[a] & 0xFF : 0;
}

int Length(int mode) {
    switch (mode) {
    case AM_ABSX:
    case AM_ABSY:
    case AM_ABS:
    case AM_IND: return 3;
    case AM_IMPL:
    case AM_NONE: return 1;
    default: return 2;
    }
}

} // namespace

std::string CPU_Disassemble() {
    const int32_t start = CPU_PC & 0xFFFF;
    const int op = ByteAt(start);
    const int lo = ByteAt(start + 1);
    const int hi = ByteAt(start + 2);
    const OpcodeEntry& entry = OpcodeTable[op];
    const int word = lo + 256 * hi;

    std::string line = Fixed(start, 4) + "          : " + entry.Mnemonic + " ";
    auto operand = [&line](const char* before, uint32_t value, const char* after) {
        line += before;
        line += H(value);
        line += after;
    };
    switch (entry.AddrMode) {
    case AM_ABSX: operand("$", word, ",X"); break;
    case AM_IMM: operand("#$", lo, ""); break;
    case AM_REL: { // shown wrapped to 16 bits, where the executor would branch to
        const int target = start + 2 + (lo >= 0x80 ? lo - 256 : lo);
        operand("$", target & 0xFFFF, "");
        break;
    }
    case AM_ABSY: operand("$", word, ",Y"); break;
    case AM_ABS: operand("$", word, ""); break;
    case AM_ZP: operand("$", lo, ""); break;
    case AM_ZPX: operand("$", lo, ",X"); break;
    case AM_ZPY: operand("$", lo, ",Y"); break;
    case AM_INDX: operand("($", lo, ",X)"); break;
    case AM_INDY: operand("($", lo, "),Y"); break;
    case AM_IND: operand("($", word, ")"); break;
    default: break; // implied and unlisted: the line ends with the blank
    }

    // The instruction's bytes overwrite columns 6-7, 9-10 and 12-13.
    const int length = Length(entry.AddrMode);
    for (int i = 0; i < length; ++i)
        line.replace(5 + 3 * i, 2, Fixed(ByteAt(start + i), 2));

    CPU_PC = (start + length) & 0xFFFF;
    DebugText.line = line;
    return line;
}

std::string CPU_RegisterText() {
    auto letter = [](int16_t flag, char set) {
        return flag ? set : static_cast<char>(set - 'A' + 'a');
    };
    std::string text = "PC=$" + Fixed(static_cast<uint32_t>(CPU_PC), 4) + "    SP=$" +
                       Fixed(static_cast<uint32_t>(0x100 + CPU_S), 4) + "\r\n";
    text += "AC=$" + Fixed(static_cast<uint32_t>(CPU_A), 2) + " XR=$" +
            Fixed(static_cast<uint32_t>(CPU_X), 2) + " YR=$" +
            Fixed(static_cast<uint32_t>(CPU_Y), 2) + "\r\n";
    text += "   flags= ";
    text += letter(Flag_N, 'N');
    text += letter(Flag_V, 'V');
    text += '-';
    text += letter(Flag_B, 'B');
    text += letter(Flag_D, 'D');
    text += letter(Flag_I, 'I');
    text += letter(Flag_Z, 'Z');
    text += letter(Flag_C, 'C');
    DebugText.registers = text;
    return text;
}
