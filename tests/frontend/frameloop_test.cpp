#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend_fixture.h"

namespace {

// What the loop left behind at the end of each band, as the observer of the
// next band sees it (the programs here never touch the status register).
struct BandTrace {
    int scan;
    int pumps;
    uint64_t generation;
    uint8_t status;
    int nmis;
};

class FrameLoopTest : public FrontendTest {
  protected:
    // Runs the loop until `bands` bands have ended, recording each.
    std::vector<BandTrace> Run(int bands) {
        std::vector<BandTrace> trace;
        BandHook() = [&](int scan) {
            trace.push_back({scan, backend.pumps, Pant[0].Generation(), PPU_Status, Nmis()});
            if (static_cast<int>(trace.size()) == bands) StopRequest = kTrue;
        };
        Menu_Emu_Start_Click();
        return trace;
    }
};

struct ScanCase {
    uint8_t ctrl1;
    int16_t sprite0Y;
};
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << "ctrl1=" << int(c.ctrl1) << " sprite0Y=" << c.sprite0Y;
}

class ScanLineEvents : public FrameLoopTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanLineEvents, VerticalBlankNmiAndSpriteZeroFallOnTheirBands) {
    const ScanCase c = GetParam();
    StartedWithIdleProgram();
    PPU_Ctrl1 = c.ctrl1;
    SPR_RAM[0] = c.sprite0Y;
    const std::vector<BandTrace> trace = Run(3 * 32 + 1);
    ASSERT_EQ(trace.size(), 97u);

    for (size_t i = 0; i < trace.size(); ++i) {
        const BandTrace& t = trace[i];
        SCOPED_TRACE(testing::Message() << "band " << i + 1 << " ending at line " << t.scan);
        EXPECT_EQ(t.scan, static_cast<int>((8 * (i + 1)) % 256));
        // Set by the band ending at 232, cleared by the one ending at 8: the
        // program sees it during the bands ending at 240, 248, 0 and 8.
        if (i >= 32) {
            const bool blank = t.scan >= 240 || t.scan <= 8;
            EXPECT_EQ((t.status & 0x80) != 0, blank);
        }
        // Set by the band ending at 248 and never cleared by the loop.
        const bool sprite0 = c.sprite0Y != 0 && i >= 31;
        EXPECT_EQ((t.status & 0x40) != 0, sprite0);
        EXPECT_EQ(t.status & 0x3F, 0);
        // One NMI per frame, taken after the band ending at 232 (band 29, 61,
        // 93); its handler counts it during the next band.
        const int expected = (c.ctrl1 & 0x80) ? static_cast<int>((i + 3) / 32) : 0;
        EXPECT_EQ(t.nmis, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanLineEvents,
                         ::testing::Values(ScanCase{0x80, 0}, ScanCase{0x00, 0},
                                           ScanCase{0x80, 240}, ScanCase{0x7F, 1}));

struct SkipCase {
    int16_t frameSkip;
    std::vector<int> shownFrames; // 1-based frames drawn, of the first six
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << "frameSkip=" << c.frameSkip; }

class FrameSkipTest : public FrameLoopTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(FrameSkipTest, DrawsAndPumpsOnlyOnShownFrames) {
    const SkipCase c = GetParam();
    StartedWithIdleProgram();
    FrameSkip = c.frameSkip;
    DoubleBSetting = "1"; // every tile drawn from the first frame on
    const std::vector<BandTrace> trace = Run(6 * 32 + 1);

    std::vector<int> shown;
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        const bool extraPump = trace[i + 1].pumps - trace[i].pumps == 2;
        const bool drawn = trace[i + 1].generation != trace[i].generation;
        EXPECT_EQ(extraPump, drawn) << "band " << i + 1;
        if (extraPump) {
            EXPECT_EQ(trace[i].scan, 8) << "drawn at a band not ending at line 8";
            shown.push_back(static_cast<int>(i / 32) + 1);
        }
    }
    EXPECT_EQ(shown, c.shownFrames);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameSkipTest,
                         ::testing::Values(SkipCase{0, {1, 2, 3, 4, 5, 6}},
                                           SkipCase{1, {1, 2, 3, 4, 5, 6}}, SkipCase{2, {2, 4, 6}},
                                           SkipCase{3, {3, 6}}, SkipCase{5, {5}},
                                           SkipCase{-3, {1, 2, 3, 4, 5, 6}}, SkipCase{25, {}}));

TEST_F(FrameLoopTest, CarryKeepsTheAverageBandAtExactly688Cycles) {
    Emu_Load();
    // A 16-bit count of passes at $00/$01: 8 cycles a pass, 15 when the low
    // byte wraps. Instructions of 5 and 3 cycles overshoot every band.
    Poke(0x8000, {0xE6, 0x00,         // INC $00
                  0xD0, 0xFC,         // BNE $8000
                  0xE6, 0x01,         // INC $01
                  0x4C, 0x00, 0x80}); // JMP $8000
    Cartridge(0x8000);
    const int bands = 20 * 32;
    Run(bands);

    const long passes = CPU_Memory[0] + 256L * CPU_Memory[1];
    const long cycles = 8 * passes + 7 * (passes / 256);
    // The count lags the cycles by at most a pass and the last overshoot.
    EXPECT_NEAR(cycles, 688L * bands, 16);
}

TEST_F(FrameLoopTest, PauseLetsTheBandFinishWithItsNmiAndResumeRestartsAtLineZero) {
    StartedWithIdleProgram();
    PPU_Ctrl1 = 0x80;
    int bands = 0;
    BandHook() = [&](int) { ++bands; };
    // The band pump of the 29th band, the one that ends at line 232.
    backend.onPump = [&] {
        if (bands == 28 && !StopRequest) Menu_Emu_Pause_Click();
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(bands, 29);
    EXPECT_EQ(CPU_PC, 0x9000) << "the NMI of the band ending at 232 was not taken";
    EXPECT_TRUE(PPU_Status & kStatusVBlank);
    EXPECT_EQ(Icon(), "imgpause");
    EXPECT_FALSE(EmuRunning);

    // Resumed: line 0 again, so the next vertical blank is 29 bands away.
    std::vector<int> lines;
    backend.onPump = nullptr;
    BandHook() = [&](int scan) {
        lines.push_back(scan);
        if (scan == 232) StopRequest = kTrue;
    };
    Menu_Emu_Pause_Click();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), 8);
    EXPECT_EQ(lines.size(), 29u);
    EXPECT_EQ(Nmis(), 1) << "the first NMI's handler runs after the resume";
    EXPECT_EQ(CPU_PC, 0x9000);
}

TEST_F(FrameLoopTest, OnePauseEndsEveryNestedRunEachAfterItsInterruptedBand) {
    StartedWithIdleProgram();
    PPU_Ctrl1 = 0x80;
    std::vector<int> ends; // depth at each band's end
    int outerBands = 0;
    BandHook() = [&](int) {
        ends.push_back(FrameLoop_Depth());
        if (FrameLoop_Depth() == 1) ++outerBands;
    };
    int resets = 0;
    backend.onPump = [&] {
        // The outer run is interrupted at the pump of its band ending at 232.
        if (outerBands == 28 && resets < 3 && !StopRequest) {
            ++resets;
            Menu_Emu_Reset_Click();
        } else if (resets == 3 && FrameLoop_Depth() == 4 && !StopRequest) {
            Menu_Emu_Pause_Click();
        }
    };
    Menu_Emu_Start_Click();

    EXPECT_EQ(FrameLoop_Depth(), 0);
    EXPECT_FALSE(EmuRunning);
    // Each Reset nested one run more; the innermost was paused in its first
    // pump, then each run below finished the band it had left.
    ASSERT_GE(ends.size(), 4u);
    EXPECT_EQ(std::vector<int>(ends.end() - 4, ends.end()), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(outerBands, 29);
    // The outer band still ended at 232 with its NMI.
    EXPECT_EQ(CPU_PC, 0x9000);
    EXPECT_EQ(Icon(), "imgpause");
}

TEST_F(FrameLoopTest, TenThousandNestedRunsTakeConstantMemoryAndOnePauseEndsThem) {
    StartedWithIdleProgram();
    FrameSkip = 2; // no frame is drawn: each run ends in its first band
    constexpr int kNested = 10000;
    int maxRecords = 0;
    int bandsAfterPause = 0;
    BandHook() = [&](int) {
        if (StopRequest) ++bandsAfterPause;
    };
    // The Start command, as Load ROM ends with it: it nests like Reset, with
    // half the screen clearing, which is most of this test's time.
    backend.onPump = [&] {
        maxRecords = std::max(maxRecords, FrameLoop_StoredRecords());
        if (StopRequest) return;
        if (FrameLoop_Depth() <= kNested) {
            Menu_Emu_Start_Click();
        } else {
            Menu_Emu_Pause_Click();
        }
    };
    Menu_Emu_Start_Click();

    EXPECT_EQ(bandsAfterPause, kNested + 1);
    EXPECT_EQ(FrameLoop_Depth(), 0);
    EXPECT_EQ(FrameLoop_StoredRecords(), 0);
    EXPECT_LE(maxRecords, 3);
    EXPECT_FALSE(EmuRunning);
}

// A start from inside CPU_Run: the palette write at $3F03 rebuilds the tile
// cache, whose first act is to pump events. The interrupted run of the outer
// band must go on later with exactly the cycles it had left.
struct CpuState {
    int16_t a, x, y, s;
    int32_t pc;
    std::array<int16_t, 7> flags;
    std::vector<int16_t> memory;

    static CpuState Take() {
        return {CPU_A,
                CPU_X,
                CPU_Y,
                CPU_S,
                CPU_PC,
                {Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z, Flag_C},
                std::vector<int16_t>(CPU_Memory, CPU_Memory + kMemorySize)};
    }
    void Restore() const {
        CPU_A = a, CPU_X = x, CPU_Y = y, CPU_S = s, CPU_PC = pc;
        Flag_N = flags[0], Flag_V = flags[1], Flag_B = flags[2], Flag_D = flags[3];
        Flag_I = flags[4], Flag_Z = flags[5], Flag_C = flags[6];
        std::copy(memory.begin(), memory.end(), CPU_Memory);
    }
    bool operator==(const CpuState&) const = default;
};

class NestedStartInsideCpuRun : public FrameLoopTest, public ::testing::WithParamInterface<bool> {
  protected:
    static constexpr int kOuterBands = 70;

    void PlaceProgram() {
        Emu_Load();
        Poke(0x8000, {0xA2, 0x40,         // LDX #$40
                      0xCA,               // DEX
                      0xD0, 0xFD,         // BNE $8002: about 320 cycles
                      0xA9, 0x3F,         // LDA #$3F
                      0x8D, 0x06, 0x20,   // STA $2006
                      0xA9, 0x03,         // LDA #$03
                      0x8D, 0x06, 0x20,   // STA $2006
                      0xA9, 0x0F,         // LDA #$0F
                      0x8D, 0x07, 0x20,   // STA $2007: $3F03, mid-band
                      0xE6, 0x00,         // INC $00
                      0xD0, 0xFC,         // BNE $8014
                      0xE6, 0x01,         // INC $01
                      0x4C, 0x14, 0x80}); // JMP $8014
        Cartridge(0x8000);
        if (GetParam()) {
            DebugOn = kTrue;
            DebugCommand = 2; // debug bands that do not wait
        }
    }
};

TEST_P(NestedStartInsideCpuRun, InterruptedBandResumesWithTheCyclesItHadLeft) {
    PlaceProgram();
    int bands = 0;
    BandHook() = [&](int) {
        if (++bands == kOuterBands) StopRequest = kTrue;
    };
    Menu_Emu_Start_Click();
    const CpuState reference = CpuState::Take();
    ASSERT_EQ(bands, kOuterBands);

    // Again, with a nested run started from the rebuild's pump. The nested
    // run puts the processor back as it found it in its own band's pump, so
    // the outer run must end exactly as the reference did.
    TearDown();
    SetUp();
    PlaceProgram();
    CpuState atStart;
    int phase = 0;
    int outerBands = 0;
    backend.onPump = [&] {
        if (phase == 0) {
            ASSERT_TRUE(EmuRunning);
            ASSERT_EQ(CPU_PC, 0x8014) << "the first pump must be the rebuild's";
            atStart = CpuState::Take();
            phase = 1;
            Emu_FrameLoop();
            EXPECT_TRUE(FrameLoop_StartPending());
        } else if (phase == 1) {
            ASSERT_EQ(FrameLoop_Depth(), 2);
            atStart.Restore();
            phase = 2;
        }
    };
    BandHook() = [&](int) {
        if (FrameLoop_Depth() == 2) {
            StopRequest = kTrue;
            return;
        }
        StopRequest = kFalse;
        if (++outerBands == kOuterBands) StopRequest = kTrue;
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(phase, 2);
    EXPECT_EQ(outerBands, kOuterBands);
    EXPECT_TRUE(CpuState::Take() == reference)
        << "PC " << std::hex << CPU_PC << " vs " << reference.pc;
}

INSTANTIATE_TEST_SUITE_P(NormalAndDebug, NestedStartInsideCpuRun, ::testing::Bool());

} // namespace
