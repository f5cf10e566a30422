/*
 * Carries the processor's bus calls straight to CPU_Memory and logs each one in call order;
 * CpuTest::SetUp resets log, memory and processor together.
 */
#include "tests/cpu/flat_bus.h"

#include <algorithm>
#include <iomanip>

#include "ppu/bus.h"

std::vector<BusAccess> BusLog;

std::ostream& operator<<(std::ostream& os, const BusAccess& a) {
    return os << (a.kind == BusAccess::Read ? "R($" : "W($") << std::hex << std::uppercase
              << a.address << ", $" << a.value << ")" << std::dec;
}

void (*OnBusWrite)() = nullptr;

void NES_Write(int32_t address, int16_t value) {
    // Logging and storing come before the hook, which can then find this write at BusLog.back()
    // and its value in memory.
    BusLog.push_back(W(address, value));
    if (address >= 0 && address <= 0xFFFF) CPU_Memory[address] = value;
    if (OnBusWrite) OnBusWrite();
}

int16_t NES_Read(int32_t address) {
    // An address outside 16 bits reads as 0 but is still logged.
    const int16_t v = (address >= 0 && address <= 0xFFFF) ? CPU_Memory[address] : 0;
    BusLog.push_back(R(address, v));
    return v;
}

void CpuTest::SetUp() {
    CPU_BuildOpcodeTable();
    std::fill(std::begin(CPU_Memory), std::end(CPU_Memory), 0);
    CPU_A = CPU_X = CPU_Y = 0;
    CPU_S = 0xFF;
    CPU_PC = 0xC000;
    SetFlags(0);
    CPU_Cycles = 0;
    CurOpcode = 0;
    EffAddr = 0;
    BranchOffset = 0;
    BusLog.clear();
    OnBusWrite = nullptr;
}

void CpuTest::Place(int address, std::initializer_list<int> bytes) {
    for (int b : bytes)
        CPU_Memory[address++] = static_cast<int16_t>(b);
}
