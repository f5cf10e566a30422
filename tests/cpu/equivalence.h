// Running CPU_Run and the reference executor (tests/cpu/reference) from the
// same state and comparing what each leaves: random programs, a snapshot of
// the processor's state and a description of the first difference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "tests/cpu/expect.h"

namespace equivalence {

struct Random {
    uint32_t seed;
    int Byte() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 24);
    }
    int Below(int n) {
        return static_cast<int>((static_cast<uint64_t>(Byte() << 8 | Byte()) * n) >> 16);
    }
};

// Everything of the processor that anyone outside the executor can see.
struct CpuState {
    int16_t a, x, y, s, n, v, b, d, i, z, c, cycles, opcode, offset;
    int32_t pc, address;
    std::vector<int16_t> memory;

    // Without the memory when `memory` is false (it is then left empty).
    static CpuState Take(bool memory = true) {
        return {CPU_A,
                CPU_X,
                CPU_Y,
                CPU_S,
                Flag_N,
                Flag_V,
                Flag_B,
                Flag_D,
                Flag_I,
                Flag_Z,
                Flag_C,
                CPU_Cycles,
                CurOpcode,
                BranchOffset,
                CPU_PC,
                EffAddr,
                memory ? std::vector<int16_t>(CPU_Memory, CPU_Memory + kMemorySize)
                       : std::vector<int16_t>()};
    }
    void Restore() const {
        CPU_A = a, CPU_X = x, CPU_Y = y, CPU_S = s;
        Flag_N = n, Flag_V = v, Flag_B = b, Flag_D = d, Flag_I = i, Flag_Z = z, Flag_C = c;
        CPU_Cycles = cycles, CurOpcode = opcode, BranchOffset = offset;
        CPU_PC = pc, EffAddr = address;
        std::copy(memory.begin(), memory.end(), CPU_Memory);
    }
};

// "" when both are the same, else the first field that differs; p is what the
// reference executor left, q what CPU_Run left.
inline std::string Difference(const CpuState& p, const CpuState& q) {
    std::ostringstream out;
    // Bytes and addresses in hexadecimal, flags as set or clear, cycles counted.
    auto field = [&out](const char* name, int32_t u, int32_t w, std::string (*text)(int64_t)) {
        if (u != w && out.tellp() == 0)
            out << name << ": reference " << text(u) << ", CPU_Run " << text(w);
    };
    using cpucheck::FlagText;
    using cpucheck::Hex;
    auto count = [](int64_t v) { return std::to_string(v); };
    field("CPU_A", p.a, q.a, Hex), field("CPU_X", p.x, q.x, Hex), field("CPU_Y", p.y, q.y, Hex);
    field("CPU_S", p.s, q.s, Hex);
    field("Flag_N", p.n, q.n, FlagText), field("Flag_V", p.v, q.v, FlagText);
    field("Flag_B", p.b, q.b, FlagText), field("Flag_D", p.d, q.d, FlagText);
    field("Flag_I", p.i, q.i, FlagText), field("Flag_Z", p.z, q.z, FlagText);
    field("Flag_C", p.c, q.c, FlagText);
    field("CPU_Cycles", p.cycles, q.cycles, count);
    if (p.opcode != q.opcode && out.tellp() == 0)
        out << "CurOpcode: reference " << cpucheck::OpcodeText(p.opcode) << ", CPU_Run "
            << cpucheck::OpcodeText(q.opcode);
    field("BranchOffset", p.offset, q.offset, Hex), field("CPU_PC", p.pc, q.pc, Hex);
    field("EffAddr", p.address, q.address, Hex);
    if (out.tellp() != 0) return out.str();
    if (p.memory.size() != q.memory.size()) return "one state has no memory";
    if (p.memory.empty() ||
        std::memcmp(p.memory.data(), q.memory.data(), p.memory.size() * sizeof p.memory[0]) == 0)
        return "";
    const auto at = std::mismatch(p.memory.begin(), p.memory.end(), q.memory.begin());
    if (at.first != p.memory.end())
        out << "CPU_Memory[" << cpucheck::Hex(at.first - p.memory.begin()) << "]: reference "
            << cpucheck::Hex(*at.first) << ", CPU_Run " << cpucheck::Hex(*at.second);
    return out.str();
}

// All 64 KB as a stream of listed instructions with random operands, so
// that a run goes on for a while before it meets an unlisted opcode. Absolute operands are drawn
// from `addresses` half of the time. SED is rare: the next ADC or SBC would
// end the run.
inline void FillWithCode(Random& rng, const std::vector<int32_t>& addresses) {
    std::vector<int> listed;
    for (int op = 0; op < 256; ++op)
        if (OpcodeTable[op].AddrMode != AM_NONE) listed.push_back(op);
    int a = 0;
    while (a <= 0xFFFF) {
        int op = listed[rng.Below(static_cast<int>(listed.size()))];
        if (op == 0xF8 && rng.Below(8) != 0) op = 0xD8;
        const int mode = OpcodeTable[op].AddrMode;
        CPU_Memory[a++] = static_cast<int16_t>(op);
        const bool word = mode == AM_ABS || mode == AM_ABSX || mode == AM_ABSY || mode == AM_IND;
        const bool byte = !word && mode != AM_IMPL;
        // Operand bytes are mostly listed opcodes too, so that a jump into
        // the middle of an instruction usually finds one.
        auto any = [&] {
            return rng.Below(4) ? listed[rng.Below(int(listed.size()))] : rng.Byte();
        };
        int32_t operand = any() | any() << 8;
        if (word && !addresses.empty() && rng.Below(2) == 0)
            operand = addresses[rng.Below(static_cast<int>(addresses.size()))];
        if (byte && a <= 0xFFFF) CPU_Memory[a++] = static_cast<int16_t>(operand & 0xFF);
        if (word) {
            if (a <= 0xFFFF) CPU_Memory[a++] = static_cast<int16_t>(operand & 0xFF);
            if (a <= 0xFFFF) CPU_Memory[a++] = static_cast<int16_t>(operand >> 8 & 0xFF);
        }
    }
}

// Random registers and flags (D clear), PC anywhere, scratch values random.
inline void RandomRegisters(Random& rng) {
    CPU_A = static_cast<int16_t>(rng.Byte()), CPU_X = static_cast<int16_t>(rng.Byte());
    CPU_Y = static_cast<int16_t>(rng.Byte()), CPU_S = static_cast<int16_t>(rng.Byte());
    CPU_DecomposeStatus(static_cast<int16_t>(rng.Byte() & ~0x08));
    CPU_PC = rng.Byte() << 8 | rng.Byte();
    EffAddr = rng.Byte() << 8 | rng.Byte();
    CurOpcode = static_cast<int16_t>(rng.Byte());
    BranchOffset = static_cast<int16_t>(rng.Byte() - 128);
    CPU_Cycles = static_cast<int16_t>(rng.Byte());
}

} // namespace equivalence
