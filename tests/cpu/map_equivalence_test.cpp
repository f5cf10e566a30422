// CPU_Run on the console's memory map, with work RAM and program ROM read
// inline, against the reference executor, which reaches every data operand
// through NES_Read: from the same state, over random programs aimed at the
// mirrors, the picture unit's registers, DMA, the joypad and the unmapped
// ranges, both must leave the same processor state, memory, picture-unit
// state, sprite memory and joypad state, and return the same results. Palette
// writes rebuild the tile cache, whose event pump runs a command that resets
// the processor and biases CPU_Cycles as a nested start does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/headless.h"
#include "ppu/io.h"
#include "tests/cpu/equivalence.h"
#include "tests/cpu/reference/run.h"

namespace {

using equivalence::CpuState;
using equivalence::Random;

struct MapState {
    uint8_t ctrl1, ctrl2, status, buttons;
    int16_t sprAddr, readSkip;
    int32_t vramAddr, padShift;
    std::vector<int16_t> vram, sprites;

    static MapState Take() {
        return {PPU_Ctrl1,
                PPU_Ctrl2,
                PPU_Status,
                Pad_Buttons,
                SPR_Addr,
                VRAM_ReadSkip,
                VRAM_Addr,
                Pad_Shift,
                std::vector<int16_t>(PPU_Memory, PPU_Memory + kPPUMemorySize),
                std::vector<int16_t>(SPR_RAM, SPR_RAM + 256)};
    }
    void Restore() const {
        PPU_Ctrl1 = ctrl1, PPU_Ctrl2 = ctrl2, PPU_Status = status, Pad_Buttons = buttons;
        SPR_Addr = sprAddr, VRAM_ReadSkip = readSkip, VRAM_Addr = vramAddr, Pad_Shift = padShift;
        std::copy(vram.begin(), vram.end(), PPU_Memory);
        std::copy(sprites.begin(), sprites.end(), SPR_RAM);
    }
    bool operator==(const MapState&) const = default;
};

struct Outcome {
    std::vector<int> results;
    std::vector<CpuState> cpu;
    std::vector<MapState> map;
    std::vector<std::string> messages;
    std::vector<CpuState> seen; // by the command inside each rebuild's pump
    int pumps = 0;
};

constexpr int kEnded = 1 << 20;

class MapEquivalenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CPU_BuildOpcodeTable();
        backend.endHook = [] { throw ProgramEnded{}; };
        SetBackend(&backend);
    }
    void TearDown() override { SetBackend(nullptr); }

    Outcome RunAll(int16_t (*run)(int16_t), const CpuState& cpu, const MapState& map, int bands) {
        cpu.Restore();
        map.Restore();
        backend.messages.clear();
        backend.pumps = 0;
        Outcome o;
        int pumps = 0;
        // Every other rebuild's pump runs a Reset that enters the loop again.
        backend.onPump = [&pumps, &o] {
            o.seen.push_back(CpuState::Take(false));
            if (++pumps % 2 == 0) return;
            CPU_Reset();
            Pad_Buttons = static_cast<uint8_t>(Pad_Buttons ^ 0x09);
            CPU_Cycles = static_cast<int16_t>(CPU_Cycles + 16384);
        };
        int carry = 0;
        for (int k = 0; k < bands; ++k) {
            try {
                carry = run(static_cast<int16_t>(carry + 688));
                o.results.push_back(carry);
            } catch (const ProgramEnded&) {
                carry = 0;
                o.results.push_back(kEnded);
            }
            if (carry < -8000) carry = 0; // a nested start: the frame loop takes the rest later
            o.cpu.push_back(CpuState::Take(k + 1 == bands));
            o.map.push_back(MapState::Take());
        }
        for (const auto& m : backend.messages)
            o.messages.push_back(m.text);
        o.pumps = pumps;
        backend.onPump = nullptr;
        return o;
    }

    HeadlessBackend backend;
};

TEST_F(MapEquivalenceTest, RandomProgramsRunAsTheReferenceRuns) {
    Random rng{4242};
    const std::vector<int32_t> addresses = {0x0000, 0x00FF, 0x0200, 0x07FF, 0x0800, 0x0801, 0x1000,
                                            0x1FFF, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005,
                                            0x2006, 0x2007, 0x2007, 0x2007, 0x2007, 0x2008, 0x200A,
                                            0x3FFF, 0x4000, 0x4013, 0x4014, 0x4015, 0x4016, 0x4017,
                                            0x4018, 0x4FFF, 0x5000, 0x7FFF, 0x8000, 0xFFFF};
    int pumps = 0;
    for (int round = 0; round < 200; ++round) {
        equivalence::FillWithCode(rng, addresses);
        equivalence::RandomRegisters(rng);
        PPU_Ctrl1 = static_cast<uint8_t>(rng.Byte()), PPU_Ctrl2 = static_cast<uint8_t>(rng.Byte());
        PPU_Status = static_cast<uint8_t>(rng.Byte() & 0xC0);
        Pad_Buttons = static_cast<uint8_t>(rng.Byte());
        SPR_Addr = static_cast<int16_t>(rng.Byte());
        VRAM_ReadSkip = static_cast<int16_t>(rng.Below(2) ? -1 : 0);
        // Close below a palette rebuild trigger half of the time.
        const bool palette = rng.Below(2);
        if (palette) PPU_Ctrl1 &= 0xFB;
        VRAM_Addr = palette ? 0x3F00 + rng.Below(4) : (rng.Byte() << 8 | rng.Byte());
        Pad_Shift = 1 << rng.Below(10);
        for (int16_t& v : PPU_Memory)
            v = static_cast<int16_t>(rng.Byte());
        for (int16_t& v : SPR_RAM)
            v = static_cast<int16_t>(rng.Byte());
        const CpuState cpu = CpuState::Take();
        const MapState map = MapState::Take();

        SCOPED_TRACE(testing::Message() << "round " << round);
        const Outcome want = RunAll(Reference_Run, cpu, map, 12);
        const Outcome got = RunAll(CPU_Run, cpu, map, 12);
        ASSERT_EQ(want.cpu.size(), got.cpu.size());
        for (size_t k = 0; k < want.cpu.size(); ++k) {
            ASSERT_EQ(equivalence::Difference(want.cpu[k], got.cpu[k]), "") << "after band " << k;
            ASSERT_TRUE(want.map[k] == got.map[k]) << "picture-unit state after band " << k;
        }
        ASSERT_EQ(want.seen.size(), got.seen.size());
        for (size_t k = 0; k < want.seen.size(); ++k)
            ASSERT_EQ(equivalence::Difference(want.seen[k], got.seen[k]), "") << "in pump " << k;
        EXPECT_EQ(want.results, got.results);
        EXPECT_EQ(want.messages, got.messages);
        EXPECT_EQ(want.pumps, got.pumps);
        pumps += want.pumps;
    }
    // The palette path with its nested command was taken.
    EXPECT_GT(pumps, 10);
    std::printf("%d rebuild pumps\n", pumps);
}

} // namespace
