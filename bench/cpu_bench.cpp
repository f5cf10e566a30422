// Emulated instructions per second of CPU_Run on the real memory map, run in
// 688-cycle bands with the overrun carried as the frame loop carries it, and
// the host clock ticks and core cycles that each instruction takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "cpu/cpu.h"

namespace {

void Place(int address, std::initializer_list<int> bytes) {
    for (int b : bytes)
        CPU_Memory[address++] = static_cast<int16_t>(b);
}

// A game-like mix: ROM table reads, work-RAM stores in zero page and
// absolute, ADC/SBC/CMP, INC, INX/DEY, taken and untaken branches, JSR/RTS.
void LoadProgram() {
    std::fill(std::begin(CPU_Memory), std::end(CPU_Memory), 0);
    CPU_BuildOpcodeTable();
    Place(0xC000, {
                      0xA2, 0x00,       // C000 LDX #0
                      0xA0, 0x10,       // C002 LDY #16
                      0xBD, 0x00, 0xD0, // C004 loop: LDA $D000,X
                      0x9D, 0x00, 0x02, // C007 STA $0200,X
                      0x65, 0x10,       // C00A ADC $10
                      0x85, 0x10,       // C00C STA $10
                      0xE9, 0x03,       // C00E SBC #3
                      0xC5, 0x11,       // C010 CMP $11
                      0xD0, 0x02,       // C012 BNE skip
                      0xE6, 0x12,       // C014 INC $12
                      0x20, 0x30, 0xC0, // C016 skip: JSR sub
                      0xE8,             // C019 INX
                      0x88,             // C01A DEY
                      0xD0, 0xE7,       // C01B BNE loop
                      0xAD, 0x00, 0x03, // C01D LDA $0300
                      0x8D, 0x01, 0x03, // C020 STA $0301
                      0x4C, 0x00, 0xC0, // C023 JMP $C000
                  });
    Place(0xC030, {
                      0xA5, 0x13, // C030 sub: LDA $13
                      0x18,       // C032 CLC
                      0x69, 0x01, // C033 ADC #1
                      0x85, 0x13, // C035 STA $13
                      0x60,       // C037 RTS
                  });
    for (int i = 0; i < 256; ++i)
        CPU_Memory[0xD000 + i] = static_cast<int16_t>((i * 73 + 5) & 0xFF);
    Place(0xFFFC, {0x00, 0xC0});
    CPU_Reset();
}

// CPU_Run reports cycles, not instructions; single steps (a target of 1 runs
// exactly one) give the program's instructions per cycle.
double InstructionsPerCycle() {
    LoadProgram();
    long cycles = 0;
    const long steps = 200000;
    for (long i = 0; i < steps; ++i)
        cycles += 1 - CPU_Run(1);
    return static_cast<double>(steps) / static_cast<double>(cycles);
}

// The host's time-stamp counter, read in the same run as the emulated
// instructions are counted: host clock ticks per emulated instruction
// without a profiler (virtual machines often have no cycle counter).
uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// Host core cycles per tick: a chain of dependent additions, one cycle
// each, timed with the same counter. 0 where it cannot be measured.
double CoreCyclesPerTick() {
#if defined(__x86_64__)
    const uint64_t rounds = 20000000;
    uint64_t best = ~uint64_t{0};
    for (int k = 0; k < 5; ++k) {
        uint64_t n = rounds, x = 0;
        const uint64_t start = Ticks();
        asm volatile("1:\n\t"
                     "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                     "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                     "add $1, %0\n\tadd $1, %0\n\t"
                     "dec %1\n\tjnz 1b"
                     : "+r"(x), "+r"(n));
        best = std::min(best, Ticks() - start);
    }
    return 10.0 * static_cast<double>(rounds) / static_cast<double>(best);
#else
    return 0;
#endif
}

void BM_CpuRunBands(benchmark::State& state) {
    const double perCycle = InstructionsPerCycle();
    LoadProgram();
    int16_t carry = 0;
    long cycles = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    const uint64_t tickStart = Ticks();
    for (auto _ : state) {
        const int16_t target = static_cast<int16_t>(carry + 688);
        carry = CPU_Run(target);
        cycles += target - carry;
    }
    const uint64_t ticks = Ticks() - tickStart;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    benchmark::DoNotOptimize(CPU_A);
    const double instructions = static_cast<double>(cycles) * perCycle;
    state.counters["ticks_per_instruction"] = static_cast<double>(ticks) / instructions;
    state.counters["tick_GHz"] = static_cast<double>(ticks) / seconds / 1e9;
    const double perTick = CoreCyclesPerTick();
    state.counters["core_GHz"] = perTick * static_cast<double>(ticks) / seconds / 1e9;
    state.counters["core_cycles_per_instruction"] =
        perTick * static_cast<double>(ticks) / instructions;
    state.counters["instructions"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
    state.counters["cycles"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuRunBands);

} // namespace

BENCHMARK_MAIN();
