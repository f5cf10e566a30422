/*
 * Runs tiny 6502 programs through the emulator's frame loop with the debugger switched on, and
 * checks what its window shows, when the loop waits and which command each button sets. Everything
 * during a run happens in callbacks, because the Start click returns only once the loop has ended.
 * A display change decides whether a wait follows, the pump callback then plays the user who
 * clicks a button, and the band callback samples counts or requests the stop. These hooks must
 * therefore be in place before Start.
 */
#include <string>
#include <vector>

#include "frontend_fixture.h"

namespace {

// Splits at each CR LF and keeps empty pieces, so n separators give n + 1 lines: "a\r\n" gives "a"
// and "", and an empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("\r\n", from);
        lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return lines;
        from = at + 2;
    }
}

const std::vector<std::string> kEmpty(7, "");

class DebuggerTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        Emu_Load();
        Debugger.Disa.OnChange = [this](Control&) { ++disaSets; };
    }
    // LDA #$10, LDX #$20, INX, then a JMP to itself.
    void StraightProgram() {
        // The JMP operand is stored low byte first: 05 80 means $8005, the address of the JMP
        // itself, so execution stays there after INX.
        Poke(0x8000, {0xA9, 0x10, 0xA2, 0x20, 0xE8, 0x4C, 0x05, 0x80});
        Cartridge(0x8000);
    }
    void IdleProgram() {
        Poke(0x8000, {0x4C, 0x00, 0x80}); // JMP $8000: 230 a band, 3 cycles each
        Cartridge(0x8000);
    }
    // Runs with the debugger on from the loop's entry; `atWait` is called in
    // each pump of the wait before an instruction, with its number from 1.
    void RunDebugging(std::function<void(int)> atWait) {
        // The click toggles, so the debugger must be off on entry.
        Menu_Emu_Debugg_Click();
        ASSERT_TRUE(DebugOn);
        int waits = 0;
        bool busy = false;
        backend.onPump = [&] {
            // Pumps outside a wait, such as the band pumps, are ignored. The busy flag keeps
            // atWait from being entered again if something it clicks pumps in turn.
            if (busy || !inWait) return;
            busy = true;
            atWait(++waits);
            busy = false;
        };
        // A display with the command 0 or 1 is followed by a wait, which only
        // a button ends.
        Debugger.Disa.OnChange = [this](Control&) {
            ++disaSets;
            inWait = DebugCommand == 0 || DebugCommand == 1;
        };
        Menu_Emu_Start_Click();
    }
    void Click(int index) {
        // Cleared before the click, so that a pump no longer counts as a wait until the next
        // display raises the flag again.
        inWait = false;
        Debugger.Boton_Paso[index].Click();
    }

    int disaSets = 0;
    bool inWait = false;
};

TEST_F(DebuggerTest, PassoRunsOneInstructionAndShowsItOnLineThreeWithTheRegistersAfterIt) {
    StraightProgram();
    std::vector<std::vector<std::string>> shown;
    std::vector<std::string> registers;
    std::vector<int32_t> pcs;
    RunDebugging([&](int) {
        shown.push_back(Lines(Debugger.Disa.Text()));
        registers.push_back(Debugger.Registros.Text());
        pcs.push_back(CPU_PC);
        // The size already includes this wait, so waits 1 to 3 step over LDA, LDX and INX. The
        // fourth picks Correr, which does not wait again, and Pause ends the loop.
        if (shown.size() < 4) {
            Click(0);
        } else {
            Click(1);
            Menu_Emu_Pause_Click();
        }
    });

    ASSERT_GE(shown.size(), 4u);
    // On entry: seven empty lines and the registers as they are.
    EXPECT_EQ(shown[0], kEmpty);
    EXPECT_EQ(registers[0], "PC=$8000    SP=$01FF\r\nAC=$00 XR=$00 YR=$00\r\n   flags= nv-bdizc");
    // The executed instruction stands at index 3 with the next three below it. Each further step
    // moves it up one line, so LDA is at index 2 and then 1 in the checks that follow.
    EXPECT_EQ(shown[1], (std::vector<std::string>{
                            "", "", "", "8000 A9 10    : LDA #$10", "8002 A2 20    : LDX #$20",
                            "8004 E8       : INX ", "8005 4C 05 80 : JMP $8005"}));
    EXPECT_EQ(registers[1], "PC=$8002    SP=$01FF\r\nAC=$10 XR=$00 YR=$00\r\n   flags= nv-bdizc");
    EXPECT_EQ(shown[2][2], "8000 A9 10    : LDA #$10");
    EXPECT_EQ(shown[2][3], "8002 A2 20    : LDX #$20");
    EXPECT_EQ(shown[3][1], "8000 A9 10    : LDA #$10");
    EXPECT_EQ(shown[3][3], "8004 E8       : INX ");
    EXPECT_EQ(registers[3], "PC=$8005    SP=$01FF\r\nAC=$10 XR=$21 YR=$00\r\n   flags= nv-bdizc");
    // One instruction per click, and the disassembly left CPU_PC alone.
    EXPECT_EQ(pcs, (std::vector<int32_t>{0x8000, 0x8002, 0x8004, 0x8005}));
}

TEST_F(DebuggerTest, BreakPtShowsBeforeEveryInstructionWithoutWaitingAndCarriesTheBudget) {
    IdleProgram();
    Menu_Emu_Debugg_Click();
    // Has to follow the menu click, since switching the debugger on resets the command to 0.
    DebugCommand = 3;
    std::vector<int> setsPerBand;
    int pumpsInBands = 0;
    BandHook() = [&](int) {
        setsPerBand.push_back(disaSets);
        disaSets = 0;
        if (setsPerBand.size() == 3) StopRequest = kTrue;
    };
    backend.onPump = [&] { ++pumpsInBands; };
    Menu_Emu_Start_Click();
    // 688 cycles: 230 JMPs (2 over), then 686: 229 (1 over), then 687: 229.
    EXPECT_EQ(setsPerBand, (std::vector<int>{230, 229, 229}));
    EXPECT_EQ(pumpsInBands, 3 + 1) << "only the band pumps and the shown frame's";
    const std::vector<std::string> lines = Lines(Debugger.Disa.Text());
    EXPECT_EQ(lines[3], "8000 4C 00 80 : JMP $8000");
}

struct RunFormCase {
    int16_t frameSkip;
    int frames;
    int refreshes;
};
void PrintTo(const RunFormCase& c, std::ostream* os) {
    *os << "frameSkip=" << c.frameSkip << " frames=" << c.frames;
}

class CorrerTest : public DebuggerTest, public ::testing::WithParamInterface<RunFormCase> {};

TEST_P(CorrerTest, RefreshesOncePerShownFrameOnly) {
    const RunFormCase c = GetParam();
    IdleProgram();
    FrameSkip = c.frameSkip;
    Menu_Emu_Debugg_Click();
    DebugCommand = 2;
    std::vector<std::string> atRefresh;
    Debugger.Disa.OnChange = [&](Control&) {
        ++disaSets;
        atRefresh = Lines(Debugger.Disa.Text());
    };
    int bands = 0;
    BandHook() = [&](int) {
        // A frame has 32 bands, so 4 frames stop after band 128.
        if (++bands == 32 * c.frames) StopRequest = kTrue;
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(disaSets, c.refreshes);
    // Without a refresh atRefresh has no elements, so it may only be indexed in this branch.
    if (c.refreshes > 0) {
        EXPECT_EQ(atRefresh[0], "");
        EXPECT_EQ(atRefresh[2], "");
        EXPECT_EQ(atRefresh[3], "8000 4C 00 80 : JMP $8000") << "the next instruction";
        EXPECT_EQ(atRefresh[4], "8003 00       : BRK ");
        EXPECT_EQ(Debugger.Registros.Text().substr(0, 8), "PC=$8000");
    } else {
        EXPECT_EQ(Debugger.Registros.Text(), "");
    }
}

// Of 4 frames, a skip of 0 shows all 4, a skip of 2 shows 2, and a skip of 10 shows none, so the
// window is never filled.
INSTANTIATE_TEST_SUITE_P(FrameSkips, CorrerTest,
                         ::testing::Values(RunFormCase{0, 4, 4}, RunFormCase{2, 4, 2},
                                           RunFormCase{10, 4, 0}));

TEST_F(DebuggerTest, FecharSwitchesOffAtTheNextInstructionAndTheNextBandRunsNormally) {
    IdleProgram();
    std::vector<int> setsPerBand;
    BandHook() = [&](int) {
        setsPerBand.push_back(disaSets);
        disaSets = 0;
        if (setsPerBand.size() == 3) StopRequest = kTrue;
    };
    bool visibleAfterClose = true;
    RunDebugging([&](int wait) {
        ASSERT_EQ(wait, 1) << "no wait after Fechar";
        Click(3);
        visibleAfterClose = Debugger.Visible;
    });
    EXPECT_TRUE(visibleAfterClose) << "hidden only before the next instruction";
    EXPECT_FALSE(DebugOn);
    EXPECT_FALSE(Debugger.Visible);
    EXPECT_EQ(DebugCommand, 4);
    // The rest of the band still displays before each instruction; then none.
    EXPECT_EQ(setsPerBand, (std::vector<int>{230, 0, 0}));
}

TEST_F(DebuggerTest, SwitchedOnAgainShowsTheLinesLeftFromEarlierInTheSameLoop) {
    IdleProgram();
    std::vector<std::string> firstAfterSwitchOn;
    int bands = 0;
    BandHook() = [&](int) {
        ++bands;
        if (bands == 2) Menu_Emu_Debugg_Click(); // on again, from the next band
    };
    RunDebugging([&](int wait) {
        if (bands < 2) {
            Click(3); // Fechar: off at once, band 1 runs out displaying
            return;
        }
        if (firstAfterSwitchOn.empty()) firstAfterSwitchOn = Lines(Debugger.Disa.Text());
        Click(1);
        Menu_Emu_Pause_Click();
        (void)wait;
    });
    ASSERT_EQ(firstAfterSwitchOn.size(), 7u);
    // The first display of a new loop is seven empty lines, but here the history from band 1
    // survives, since the loop did not end in between.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(firstAfterSwitchOn[i], "8000 4C 00 80 : JMP $8000") << "line " << i;
}

TEST_F(DebuggerTest, OnlyAButtonEndsTheWaitNotPauseNorSwitchingTheDebuggerOff) {
    StraightProgram();
    int bands = 0;
    BandHook() = [&](int) { ++bands; };
    RunDebugging([&](int wait) {
        // Each number up to 4 is one more pump of the same wait, as no button is clicked before
        // the fourth.
        switch (wait) {
        case 1: Menu_Emu_Pause_Click(); break;
        case 2: Menu_Emu_Debugg_Click(); break; // off: hidden, still waiting
        case 3:
            EXPECT_FALSE(DebugOn);
            EXPECT_FALSE(Debugger.Visible);
            Menu_Emu_Debugg_Click(); // on again: DebugCommand 0, still waiting
            break;
        case 4:
            EXPECT_EQ(CPU_PC, 0x8000) << "an instruction ran before any button";
            EXPECT_EQ(bands, 0);
            EXPECT_TRUE(StopRequest);
            Click(1); // Correr: the band runs out, and the Pause ends the loop
            break;
        // A click is still needed here, otherwise the wait would never end and the test would
        // hang.
        default: ADD_FAILURE() << "waited again after Correr"; Click(1);
        }
    });
    // The stop asked for by Pause at wait 1 takes effect only after the whole band has run, which
    // brings the program to its final JMP.
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(CPU_PC, 0x8005);
    EXPECT_EQ(FrameLoop_Depth(), 0);
}

struct PlacementCase {
    int emuLeft;
    int screenHeight;
    int left, top;
};

// Left is emuLeft - 258, the window's width: 300 - 258 = 42. Top is (screenHeight - 215) / 2
// truncated towards zero: 768 gives 276.5 and so 276, 200 gives -7.5 and so -7, not -8. Negative
// results are kept, not moved onto the screen.
const PlacementCase kPlacements[] = {
    {300, 768, 42, 276}, {258, 768, 0, 276},    {100, 1080, -158, 432},
    {0, 601, -258, 193}, {-40, 768, -298, 276}, {500, 200, 242, -7},
};

TEST_F(DebuggerTest, PlacedLeftOfTheMainWindowAndCentredOnceWhenCreated) {
    for (const PlacementCase& p : kPlacements) {
        SCOPED_TRACE(testing::Message()
                     << "main window at " << p.emuLeft << ", screen " << p.screenHeight);
        Debugger = DebuggerWindow();
        Emu.Left = p.emuLeft;
        backend.screenHeight = p.screenHeight;
        Menu_Emu_Debugg_Click();
        EXPECT_TRUE(Debugger.Visible);
        EXPECT_EQ(Debugger.Left, p.left);
        EXPECT_EQ(Debugger.Top, p.top);
        // Hidden and shown again: not placed again.
        Emu.Left += 77;
        Menu_Emu_Debugg_Click();
        EXPECT_FALSE(Debugger.Visible);
        Menu_Emu_Debugg_Click();
        EXPECT_EQ(Debugger.Left, p.left);
        // The fourth click of the pass leaves the debugger off, so that the first click of the
        // next case switches it on.
        Menu_Emu_Debugg_Click();
    }
}

TEST_F(DebuggerTest, ButtonsSetTheCommandAndTheMenuEntryTogglesTheDebugger) {
    const char* captions[] = {"&Passo", "&Correr", "&BreakPt", "&Fechar"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Debugger.Boton_Paso[i].Caption(), captions[i]);
        Click(i);
        EXPECT_EQ(DebugCommand, i + 1);
    }
    EXPECT_EQ(Debugger.Caption(), "Debugger");
    EXPECT_EQ(Debugger.Width, 258);
    EXPECT_EQ(Debugger.Height, 215);

    Emu.Menu_Emu_Debugg.Click();
    EXPECT_TRUE(DebugOn);
    // The last button left 4 behind, so 0 here shows that switching on resets the command.
    EXPECT_EQ(DebugCommand, 0);
    EXPECT_TRUE(Debugger.Visible);
    Emu.Menu_Emu_Debugg.Click();
    EXPECT_FALSE(DebugOn);
    EXPECT_FALSE(Debugger.Visible);
    EXPECT_FALSE(Emu.Menu_Emu_Debugg.Checked());
    EXPECT_FALSE(Emu.Menu_Emu_Debugg.Enabled());
}

} // namespace
