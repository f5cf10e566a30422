// Emulated instructions per second of CPU_Run on the real memory map, run in
// 688-cycle bands with the overrun carried as the frame loop carries it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>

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

void BM_CpuRunBands(benchmark::State& state) {
    const double perCycle = InstructionsPerCycle();
    LoadProgram();
    int16_t carry = 0;
    long cycles = 0;
    for (auto _ : state) {
        const int16_t target = static_cast<int16_t>(carry + 688);
        carry = CPU_Run(target);
        cycles += target - carry;
    }
    benchmark::DoNotOptimize(CPU_A);
    state.counters["instructions"] =
        benchmark::Counter(static_cast<double>(cycles) * perCycle, benchmark::Counter::kIsRate);
    state.counters["cycles"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuRunBands);

} // namespace

BENCHMARK_MAIN();
