// NES_Peek against NES_Read at every address: where it answers, it answers
// what NES_Read returns and neither of them changes the machine; where it
// refuses, NES_Read would have changed it. And the watch of dropped writes:
// it sees the writes from $4018 up and nothing else, and they stay dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "cpu/cpu.h"
#include "ppu/io.h"

namespace {

// What a read can change.
struct ReadState {
    uint8_t status;
    int16_t spriteAddr;
    int32_t vramAddr;
    int16_t readSkip;
    int32_t padShift;
    bool operator==(const ReadState&) const = default;
};

ReadState Now() {
    return {PPU_Status, SPR_Addr, VRAM_Addr, VRAM_ReadSkip, Pad_Shift};
}

void Put(const ReadState& s) {
    PPU_Status = s.status;
    SPR_Addr = s.spriteAddr;
    VRAM_Addr = s.vramAddr;
    VRAM_ReadSkip = s.readSkip;
    Pad_Shift = s.padShift;
}

TEST(Peek, ReadsWhatTheProcessorReadsAndRefusesWhereReadingChangesTheMachine) {
    for (int32_t a = 0; a < 0x10000; ++a)
        CPU_Memory[a] = static_cast<int16_t>((a * 7 + (a >> 8)) & 0xFF);
    for (int16_t& e : SPR_RAM)
        e = 0x33;
    PPU_Memory[0x2345] = 0x44;
    Pad_Buttons = 0x01;
    // A state in which every read with a side effect shows it.
    const ReadState start{0xC0, 5, 0x2345, 0, 1};
    std::vector<int32_t> refused;
    for (int32_t a = 0; a <= 0xFFFF; ++a) {
        Put(start);
        uint8_t value = 0xEE;
        const bool answered = NES_Peek(a, value);
        ASSERT_EQ(Now(), start) << "the peek changed the machine at " << a;
        const int16_t read = NES_Read(a);
        if (answered) {
            ASSERT_EQ(value, read) << "at " << a;
            ASSERT_EQ(Now(), start) << "a read said to be free changed the machine at " << a;
        } else {
            ASSERT_EQ(value, 0xEE) << "a refused peek gave a value at " << a;
            ASSERT_NE(Now(), start) << "a refused address has no side effect: " << a;
            refused.push_back(a);
        }
    }
    // $2002, $2004, $2007 and their repeats up to $3FFF, and $4016.
    ASSERT_EQ(refused.size(), 3u * 1024 + 1);
    EXPECT_EQ(refused.front(), 0x2002);
    EXPECT_EQ(refused.back(), 0x4016);
    uint8_t value = 0;
    EXPECT_FALSE(NES_Peek(-1, value));
    EXPECT_FALSE(NES_Peek(0x10000, value));
}

std::vector<std::pair<int32_t, uint8_t>> seen;
void Watch(int32_t address, uint8_t value) {
    seen.emplace_back(address, value);
}

TEST(DroppedWrites, AreSeenByTheWatchAndStayDropped) {
    std::fill(std::begin(CPU_Memory), std::end(CPU_Memory), 0);
    seen.clear();
    NES_DroppedWriteObserver = Watch;
    for (int32_t a : {0x0000, 0x07FF, 0x2000, 0x4000, 0x4015, 0x4016, 0x4017, 0x4018, 0x5000,
                      0x6000, 0x6004, 0x7FFF, 0x8000, 0xFFFF, 0x10000})
        NES_Write(a, static_cast<int16_t>(0x100 | (a & 0x7F)));
    NES_DroppedWriteObserver = nullptr;
    NES_Write(0x6001, 0xDE); // unwatched again
    const std::vector<std::pair<int32_t, uint8_t>> expected = {
        {0x4018, 0x18}, {0x5000, 0x00}, {0x6000, 0x00}, {0x6004, 0x04}, {0x7FFF, 0x7F},
        {0x8000, 0x00}, {0xFFFF, 0x7F}, {0x10000, 0x00}};
    EXPECT_EQ(seen, expected);
    for (int32_t a : {0x5000, 0x6000, 0x6001, 0x6004, 0x7FFF, 0x8000, 0xFFFF})
        EXPECT_EQ(CPU_Memory[a], 0) << a;
}

} // namespace
