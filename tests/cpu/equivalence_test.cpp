// CPU_Run against the reference executor on the logged flat bus: from the
// same state, over random programs, both must make the same bus accesses in
// the same order with the same values, leave the same registers, flags,
// scratch values, memory and cycle count, return the same result and stop
// with the same message at the same point. The bus's write hook plays the
// things that can happen inside NES_Write: a DMA's 513 cycles, and a command
// run from a palette write's event pump that resets the processor, moves
// CPU_PC (even outside 16 bits), changes registers and flags and biases
// CPU_Cycles to end the run.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "tests/cpu/equivalence.h"
#include "tests/cpu/flat_bus.h"
#include "tests/cpu/reference/run.h"

namespace {

using equivalence::CpuState;
using equivalence::Random;

enum class Hook { None, Dma, Command };

constexpr int kEnded = 1 << 20; // a result no run returns: the program ended

struct Outcome {
    std::vector<int> results;
    std::vector<CpuState> states;
    std::vector<BusAccess> bus;
    std::vector<std::string> messages;
    std::vector<CpuState> seen; // by the write hook, inside each NES_Write
};

class EquivalenceTest : public CpuTest {
  protected:
    void SetUp() override {
        CpuTest::SetUp();
        backend.endHook = [] { throw ProgramEnded{}; };
        SetBackend(&backend);
    }
    void TearDown() override { SetBackend(nullptr); }

    // Runs `targets` in turn; 688 stands for a band, whose target carries the
    // previous result as the frame loop's does, anything else is the target
    // itself. A run that ends the program is recorded and the next one goes
    // on from the state it left.
    Outcome RunAll(int16_t (*run)(int16_t), const CpuState& start, Hook hook,
                   const std::vector<int>& targets) {
        start.Restore();
        BusLog.clear();
        backend.messages.clear();
        writes = 0;
        hookKind = hook;
        OnBusWrite = [] { Current->OnWrite(); };
        Current = this;
        Outcome o;
        seen = &o.seen;
        int carry = 0;
        for (size_t k = 0; k < targets.size(); ++k) {
            const int t = targets[k];
            const bool last = k + 1 == targets.size(); // memory only once, at the end
            const int16_t target = static_cast<int16_t>(t == 688 ? carry + 688 : t);
            try {
                carry = run(target);
            } catch (const ProgramEnded&) {
                carry = 0; // the next run goes on from where this one stopped
                o.results.push_back(kEnded);
                o.states.push_back(CpuState::Take(last));
                continue;
            }
            o.results.push_back(carry);
            o.states.push_back(CpuState::Take(last));
        }
        o.bus = BusLog;
        for (const auto& m : backend.messages)
            o.messages.push_back(m.text);
        OnBusWrite = nullptr;
        return o;
    }

    void OnWrite() {
        seen->push_back(CpuState::Take(false));
        const int n = ++writes;
        const BusAccess& last = BusLog.back();
        if (hookKind == Hook::Dma && (last.address & 0xFF) == 0x14)
            CPU_Cycles = static_cast<int16_t>(CPU_Cycles + 513);
        if (hookKind == Hook::Command && n % 7 == 3) {
            CPU_Reset();
            CPU_X = static_cast<int16_t>(n & 0xFF);
            Flag_C = -1;
            Flag_B = static_cast<int16_t>(n & 1 ? -1 : 0);
            EffAddr = (n * 977) & 0xFFFF;
            if (n % 3 == 0) CPU_PC += 0x10000; // a command may leave it outside 16 bits
            CPU_Cycles = static_cast<int16_t>(CPU_Cycles + (n % 2 ? 16384 : 40));
        }
    }

    static void ExpectSame(const Outcome& want, const Outcome& got) {
        ASSERT_EQ(want.states.size(), got.states.size());
        for (size_t k = 0; k < want.states.size(); ++k)
            ASSERT_EQ(equivalence::Difference(want.states[k], got.states[k]), "")
                << "after run " << k;
        ASSERT_EQ(want.seen.size(), got.seen.size());
        for (size_t k = 0; k < want.seen.size(); ++k)
            ASSERT_EQ(equivalence::Difference(want.seen[k], got.seen[k]), "")
                << "inside write " << k;
        EXPECT_EQ(want.results, got.results);
        EXPECT_EQ(want.messages, got.messages);
        ASSERT_EQ(want.bus.size(), got.bus.size());
        for (size_t k = 0; k < want.bus.size(); ++k)
            ASSERT_EQ(want.bus[k], got.bus[k]) << "access " << k;
    }

    static inline EquivalenceTest* Current = nullptr;
    HeadlessBackend backend;
    int writes = 0;
    Hook hookKind = Hook::None;
    std::vector<CpuState>* seen = nullptr;
};

TEST_F(EquivalenceTest, RandomProgramsRunAsTheReferenceRuns) {
    Random rng{20261222};
    const std::vector<int32_t> addresses = {0x0000, 0x00FF, 0x01FF, 0x0200, 0x07FF, 0x0801, 0x10FF,
                                            0x2002, 0x2007, 0x4014, 0x4016, 0x8000, 0xFFF0, 0xFFFF};
    const Hook hooks[] = {Hook::None, Hook::Dma, Hook::Command};
    size_t accesses = 0;
    for (int round = 0; round < 300; ++round) {
        equivalence::FillWithCode(rng, addresses);
        equivalence::RandomRegisters(rng);
        if (round % 10 == 9) Flag_D = -1; // the next ADC or SBC ends the program
        if (round % 13 == 5) Flag_C = 1;  // a stray 1 for a set flag
        const CpuState start = CpuState::Take();
        std::vector<int> targets;
        for (int k = 0; k < 24; ++k) {
            const int pick = rng.Below(8);
            targets.push_back(pick < 4 ? 688 : pick < 6 ? 1 : rng.Below(60) - 10);
        }
        const Hook hook = hooks[round % 3];
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Outcome want = RunAll(Reference_Run, start, hook, targets);
        const Outcome got = RunAll(CPU_Run, start, hook, targets);
        ExpectSame(want, got);
        if (HasFatalFailure()) return;
        accesses += want.bus.size();
    }
    // The programs did run: a generator that ended every run at once would
    // compare nothing.
    EXPECT_GT(accesses, 300u * 400u);
    std::printf("%zu bus accesses compared\n", accesses);
}

// Every listed opcode from many states, one instruction at a time, so that
// each of the 152 is compared however rarely random code reaches it.
TEST_F(EquivalenceTest, EveryOpcodeSteppedAlone) {
    Random rng{99};
    for (int a = 0; a <= 0xFFFF; ++a)
        CPU_Memory[a] = static_cast<int16_t>(rng.Byte());
    for (int op = 0; op < 256; ++op) {
        for (int k = 0; k < 12; ++k) {
            equivalence::RandomRegisters(rng);
            if (k == 0) Flag_D = -1;
            CPU_Memory[CPU_PC] = static_cast<int16_t>(op);
            const CpuState start = CpuState::Take();
            SCOPED_TRACE(cpucheck::OpcodeText(op) + ", case " + std::to_string(k));
            const Hook hook = k % 2 ? Hook::Command : Hook::None;
            ExpectSame(RunAll(Reference_Run, start, hook, {1}), RunAll(CPU_Run, start, hook, {1}));
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
