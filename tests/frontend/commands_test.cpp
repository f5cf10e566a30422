/*
 * Drives the emulator's menu commands, file opening and command line parser, and checks the
 * machine state, the window and the message boxes they leave. A command that starts a run from
 * idle returns only when the run has ended, so the tests act from inside it through
 * backend.onPump, backend.onModal and BandHook, and one of these has to pause or end the run or
 * the test hangs. Two small cartridges count their resets in $20 and $21, which tells which
 * program ran and whether it was reset or resumed. A table of state changes is replayed by one
 * parameterised test; the tests after it cover nesting, queued starts and exit.
 */
#include <string>
#include <vector>

#include "cartridge/ines.h"
#include "frontend/commandline.h"
#include "frontend_fixture.h"
#include "frontend/helpwindows.h"

namespace {

// Paused and Stopped are both reached from a running cartridge, by the Pause command and by Free
// ROM. They differ in the Pause mark and the icon, and both can be resumed with Pause.
enum class From { NoCartridge, Running, Paused, Stopped };
// The three Load events click the same menu entry and differ in what the simulated browser
// answers.
enum class Event { Start, Pause, Reset, FreeROM, LoadCancel, LoadGood, LoadBad };

// What the window shows after the event, and what ran. When a loop runs,
// it is looked at in a pump after its first two bands, then paused.
struct Expect {
    bool running;
    // An event fired inside a running loop can start a second one on top of it, so RunningReset
    // expects 2, while PausedReset starts from idle and expects 1.
    int depth; // loops running then
    bool stop; // StopRequest
    bool startEnabled, pauseEnabled, pauseChecked, resetEnabled;
    const char* icon;
    // This and newCarts count from just before the event, so the run that set up the starting
    // state is left out.
    int resets;                        // runs of the in-memory cartridge from its reset vector
    int newCarts;                      // runs of the loaded cartridge from its reset vector
    std::vector<std::string> captions; // message boxes shown
};

// The name becomes part of the googletest test name, so it has to be unique and made of letters
// and digits.
struct Transition {
    const char* name;
    From from;
    Event event;
    Expect to;
};

// Googletest finds this by argument lookup, so it must stay in the namespace of Transition.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Transition& t, std::ostream* os) {
    *os << t.name;
}

// Running: Start off, Pause on and unmarked, Reset on, imgplay.
// Paused: Pause marked, imgpause. Stopped: Pause unmarked, imgstop.
const Transition kTransitions[] = {
    {"NoCartridgeStart",
     From::NoCartridge,
     Event::Start,
     {false, 0, false, false, false, false, false, "imgstop", 0, 0, {"Quillaro "}}},
    {"NoCartridgeLoadCancel",
     From::NoCartridge,
     Event::LoadCancel,
     {false, 0, true, false, false, true, false, "imgload", 0, 0, {}}},
    {"NoCartridgeLoadGood",
     From::NoCartridge,
     Event::LoadGood,
     {true, 1, false, false, true, false, true, "imgplay", 0, 1, {}}},
    {"NoCartridgeLoadBad",
     From::NoCartridge,
     Event::LoadBad,
     {false, 0, true, false, false, true, false, "imgload", 0, 0, {"Sorry", "Quillaro "}}},
    {"RunningPause",
     From::Running,
     Event::Pause,
     {false, 0, true, false, true, true, true, "imgpause", 0, 0, {}}},
    {"RunningReset",
     From::Running,
     Event::Reset,
     {true, 2, false, false, true, false, true, "imgplay", 1, 0, {}}},
    {"RunningLoadCancel",
     From::Running,
     Event::LoadCancel,
     {false, 0, true, false, true, true, true, "imgload", 0, 0, {}}},
    {"RunningLoadGood",
     From::Running,
     Event::LoadGood,
     {true, 2, false, false, true, false, true, "imgplay", 0, 1, {}}},
    {"RunningLoadBad",
     From::Running,
     Event::LoadBad,
     {true, 2, false, false, true, false, true, "imgplay", 0, 0, {"Sorry"}}},
    {"RunningFreeROM",
     From::Running,
     Event::FreeROM,
     {false, 0, true, false, true, false, true, "imgstop", 0, 0, {}}},
    {"PausedPause",
     From::Paused,
     Event::Pause,
     {true, 1, false, false, true, false, true, "imgplay", 0, 0, {}}},
    {"PausedReset",
     From::Paused,
     Event::Reset,
     {true, 1, false, false, true, false, true, "imgplay", 1, 0, {}}},
    {"PausedLoadCancel",
     From::Paused,
     Event::LoadCancel,
     {false, 0, true, false, true, true, true, "imgload", 0, 0, {}}},
    {"PausedLoadGood",
     From::Paused,
     Event::LoadGood,
     {true, 1, false, false, true, false, true, "imgplay", 0, 1, {}}},
    {"PausedLoadBad",
     From::Paused,
     Event::LoadBad,
     {true, 1, false, false, true, false, true, "imgplay", 0, 0, {"Sorry"}}},
    {"PausedFreeROM",
     From::Paused,
     Event::FreeROM,
     {false, 0, true, false, true, false, true, "imgstop", 0, 0, {}}},
    {"StoppedPause",
     From::Stopped,
     Event::Pause,
     {true, 1, false, false, true, false, true, "imgplay", 0, 0, {}}},
    {"StoppedReset",
     From::Stopped,
     Event::Reset,
     {true, 1, false, false, true, false, true, "imgplay", 1, 0, {}}},
    {"StoppedLoadGood",
     From::Stopped,
     Event::LoadGood,
     {true, 1, false, false, true, false, true, "imgplay", 0, 1, {}}},
};

// The observed half of Expect, filled by Look. Captions are missing because the test gathers them
// from backend.messages at the end.
struct Seen {
    bool running;
    int depth;
    bool stop;
    bool startEnabled, pauseEnabled, pauseChecked, resetEnabled;
    std::string icon;
    int resets, newCarts;
};

class CommandsTest : public FrontendTest {
  protected:
    // In memory: counts its runs from the reset vector in $20, then loops.
    void PlaceCartridgeA() {
        // The JMP at $8002 jumps to itself, so INC runs once per reset. A resumed game leaves $20
        // unchanged, and that is how the tests tell resume from reset.
        Poke(0x8000, {0xE6, 0x20, 0x4C, 0x02, 0x80}); // INC $20; JMP $8002
        Poke(0x9000, {0x40});                         // RTI
        Cartridge(0x8000);
    }
    // On disk: one program bank that counts its runs in $21.
    std::string WriteCartridgeB() const {
        // A 16-byte header, one 16 KB program bank and one 8 KB character bank, matching the two
        // counts of 1 in the header.
        std::vector<uint8_t> image(16 + 16384 + 8192, 0);
        const uint8_t header[] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0};
        std::copy(std::begin(header), std::end(header), image.begin());
        const uint8_t code[] = {0xE6, 0x21, 0x4C, 0x02, 0x80}; // INC $21; JMP $8002
        std::copy(std::begin(code), std::end(code), image.begin() + 16);
        image[16 + 0x10] = 0x40; // RTI at $8010
        const uint8_t vectors[] = {0x10, 0x80, 0x00, 0x80, 0x10, 0x80};
        // The last six bytes of the bank hold the NMI, reset and IRQ vectors, low byte first:
        // $8010, $8000, $8010. The single bank is seen at both $8000 and $C000, so bank offset
        // $3FFA is read at $FFFA.
        std::copy(std::begin(vectors), std::end(vectors), image.begin() + 16 + 0x3FFA);
        const std::string path = dir + "/good.nes";
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before anyone opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        return path;
    }
    // The user's part in the ROM browser.
    void BrowserPicks(Event event) {
        const std::string good = WriteCartridgeB();
        const std::string bad = dir + "/notes.nes";
        std::ofstream(bad) << "not a cartridge";
        // Runs later, when the command opens the browser, so the two paths are captured by value;
        // references to these locals would dangle by then.
        backend.onModal = [this, event, good, bad](Window& w) {
            ASSERT_EQ(&w, &OpenROM);
            if (event == Event::LoadCancel) {
                OpenROM.Tag = "NO";
            } else {
                ROM_Folder = dir + "/";
                // The name is given in upper case as the browser shows it, while ROM_OpenPath
                // keeps the spelling on disk, which matters where file names are case-sensitive.
                ROM_FileName = event == Event::LoadGood ? "GOOD.NES" : "NOTES.NES";
                ROM_OpenPath = event == Event::LoadGood ? good : bad;
                OpenROM.Tag = "SI";
            }
            w.Visible = false;
        };
    }
    static void Do(Event event) {
        switch (event) {
        case Event::Start: Menu_Emu_Start_Click(); break;
        case Event::Pause: Menu_Emu_Pause_Click(); break;
        case Event::Reset: Menu_Emu_Reset_Click(); break;
        case Event::FreeROM: Menu_Free_Click(); break;
        default: Menu_File_Open_Click(); break;
        }
    }
    Seen Look() const {
        return {EmuRunning != 0,
                FrameLoop_Depth(),
                StopRequest != 0,
                Emu.Menu_Emu_Start.Enabled(),
                Emu.Menu_Emu_Pause.Enabled(),
                Emu.Menu_Emu_Pause.Checked(),
                Emu.Menu_Emu_Reset.Enabled(),
                Icon(),
                CPU_Memory[0x20] - resetsBefore,
                CPU_Memory[0x21] - newCartsBefore};
    }

    int resetsBefore = 0, newCartsBefore = 0;
};

// Adds GetParam to the shared fixture, so the table test can use its cartridges and Look while the
// plain tests below need no parameter.
class TransitionTest : public CommandsTest, public ::testing::WithParamInterface<Transition> {};

// Brings the machine to t.from, fires the event once and takes one snapshot. For RunningReset,
// Start runs cartridge A, the pump after two bands fires Reset, and two bands later Look sees
// depth 2 and one reset; the Pause that follows ends both loops. For Paused and Stopped, the pump
// ends the first run instead, and the event is fired from idle after Start has returned.
TEST_P(TransitionTest, ShowsTheStateOfTheTable) {
    const Transition& t = GetParam();
    Emu_Load();
    if (t.from != From::NoCartridge) PlaceCartridgeA();
    if (t.event == Event::LoadCancel || t.event == Event::LoadGood || t.event == Event::LoadBad)
        BrowserPicks(t.event);

    enum class Phase { Before, Armed, Done } phase = Phase::Before;
    // Commands pump too, and would re-enter the hook below without this guard. It works because a
    // start made inside a pump is only pending: the command returns and busy is cleared before the
    // new run pumps.
    bool busy = false; // a command of the test's own is pumping
    int bandsArmed = 0;
    Seen seen{};
    int bands = 0;
    size_t messagesBefore = 0;
    // The phase is set before Do because, from idle, Do returns only after the started run has
    // ended, and the pump hook must already see Armed during that run to look at it and pause it.
    auto fire = [&] {
        resetsBefore = CPU_Memory[0x20];
        newCartsBefore = CPU_Memory[0x21];
        messagesBefore = backend.messages.size();
        phase = Phase::Armed;
        Do(t.event);
    };
    BandHook() = [&](int) {
        ++bands;
        if (phase == Phase::Armed) ++bandsArmed;
    };
    // The event's own pumps come before any band has ended since it began.
    backend.onPump = [&] {
        if (busy) return;
        busy = true;
        if (phase == Phase::Before && bands == 2) {
            switch (t.from) {
            case From::Running: fire(); break;
            case From::Paused: Menu_Emu_Pause_Click(); break;
            case From::Stopped: Menu_Free_Click(); break;
            default: break;
            }
        } else if (phase == Phase::Armed && bandsArmed >= 2 && !StopRequest) {
            seen = Look();
            phase = Phase::Done;
            Menu_Emu_Pause_Click();
        }
        busy = false;
    };

    if (t.from != From::NoCartridge) {
        Menu_Emu_Start_Click(); // returns once paused or stopped
        ASSERT_EQ(FrameLoop_Depth(), 0);
    }
    // A Running event has already been fired inside the loop, which moved the phase on, so this
    // fires just for the states reached from idle.
    if (phase == Phase::Before) fire();
    // Still Armed means that no run was looked at, as with RunningPause or a cancelled load. The
    // machine is at rest now, so the snapshot is taken here.
    if (phase == Phase::Armed) seen = Look();

    const Expect& e = t.to;
    EXPECT_EQ(seen.running, e.running);
    EXPECT_EQ(seen.depth, e.depth);
    EXPECT_EQ(seen.stop, e.stop);
    EXPECT_EQ(seen.startEnabled, e.startEnabled);
    EXPECT_EQ(seen.pauseEnabled, e.pauseEnabled);
    EXPECT_EQ(seen.pauseChecked, e.pauseChecked);
    EXPECT_EQ(seen.resetEnabled, e.resetEnabled);
    EXPECT_EQ(seen.icon, e.icon);
    EXPECT_EQ(seen.resets, e.resets);
    EXPECT_EQ(seen.newCarts, e.newCarts);
    std::vector<std::string> captions;
    for (size_t i = messagesBefore; i < backend.messages.size(); ++i)
        captions.push_back(backend.messages[i].caption);
    EXPECT_EQ(captions, e.captions);
    EXPECT_EQ(FrameLoop_Depth(), 0) << "every loop ends with the one Pause";
}

INSTANTIATE_TEST_SUITE_P(MachineStates, TransitionTest, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, StartWithoutCartridgeShowsItsMessageAndChangesNothing) {
    Emu_Load();
    Menu_Emu_Start_Click();
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text, "An Error Ocured while trying to process this ROM");
    EXPECT_EQ(backend.messages[0].caption, "Quillaro ");
    EXPECT_EQ(backend.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(backend.pumps, 0);
    EXPECT_FALSE(EmuRunning);
}

// Free ROM blanks both pictures and ends the run but leaves RomReady set. The white pixels are
// drawn just before it so that the zeros afterwards show the blanking.
TEST_F(CommandsTest, FreeROMKeepsTheCartridgeSoPauseResumesTheSameGame) {
    Emu_Load();
    PlaceCartridgeA();
    int bands = 0;
    BandHook() = [&](int) { ++bands; };
    backend.onPump = [&] {
        if (bands == 3 && !StopRequest) {
            Pant[0].SetPixel(10, 10, 0xFFFFFF);
            Pant[1].SetPixel(10, 10, 0xFFFFFF);
            Menu_Free_Click();
        }
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(Pant[0].Pixel(10, 10), 0u);
    EXPECT_EQ(Pant[1].Pixel(10, 10), 0u);
    // The program sits on its jump to itself, so PC must read the same after further bands, and
    // $20 stays at 1 because the reset code did not run again.
    const int32_t pc = CPU_PC;
    EXPECT_TRUE(RomReady);

    backend.onPump = [&] {
        if (bands > 4 && !StopRequest) Menu_Emu_Pause_Click();
    };
    Menu_Emu_Pause_Click();
    EXPECT_EQ(CPU_Memory[0x20], 1) << "resumed, not reset";
    EXPECT_EQ(CPU_PC, pc);
}

TEST_F(CommandsTest, LoadROMOnAPausedMachineOpensTheBrowserAtOnceWithoutResuming) {
    Emu_Load();
    PlaceCartridgeA();
    // Setting the flag by hand gives the paused state without a run, so $20 must still be 0 at the
    // end.
    StopRequest = kTrue; // paused
    bool stoppedWhileOpen = false;
    backend.onModal = [&](Window& w) {
        stoppedWhileOpen = StopRequest && !EmuRunning && FrameLoop_Depth() == 0;
        OpenROM.Tag = "NO";
        w.Visible = false;
    };
    Menu_File_Open_Click();
    EXPECT_TRUE(stoppedWhileOpen);
    EXPECT_EQ(backend.pumps, 1);
    EXPECT_EQ(CPU_Memory[0x20], 0);
}

// A Reset chosen in the same pump as Load ROM: the new run is only pending
// while Load ROM pumps, so the command must not wait for it to stop.
TEST_F(CommandsTest, LoadROMDoesNotWaitForARunStartedInItsOwnPump) {
    Emu_Load();
    PlaceCartridgeA();
    int bands = 0;
    BandHook() = [&](int) { ++bands; };
    int loadPumps = 0;
    bool inLoad = false;
    backend.onModal = [&](Window& w) {
        OpenROM.Tag = "NO";
        w.Visible = false;
    };
    backend.onPump = [&] {
        // These pumps come from inside the Load ROM command. The first one clicks Reset, and the
        // early return keeps the branches below from opening the browser again or pausing.
        if (inLoad) {
            if (++loadPumps == 1) Menu_Emu_Reset_Click();
            // Turns an endless wait into a failure: clearing EmuRunning lets the waiting command
            // go on instead of hanging the test.
            if (loadPumps > 50) {
                ADD_FAILURE() << "Load ROM pumps for ever";
                EmuRunning = kFalse;
            }
            return;
        }
        if (bands == 2 && !StopRequest) {
            inLoad = true;
            Menu_File_Open_Click();
            inLoad = false;
        } else if (bands > 2 && !StopRequest) {
            Menu_Emu_Pause_Click();
        }
    };
    Menu_Emu_Start_Click();
    // Load ROM's Pause came after the pending start: the started run ends at
    // the end of its first band, then the one below it.
    EXPECT_EQ(FrameLoop_Depth(), 0);
    EXPECT_EQ(CPU_Memory[0x20], 2) << "the Reset's run did run";
    EXPECT_EQ(Icon(), "imgload");
    EXPECT_TRUE(Emu.Menu_Emu_Pause.Checked());
}

// Each pump at depth 1 to 5 clicks Reset, which adds one loop, so five resets lead to depth 6 and
// $20 counts six starts. A single Pause must then unwind all six.
TEST_F(CommandsTest, ResetPressedRepeatedlyNestsOneRunEachAndOnePauseStopsThemAll) {
    Emu_Load();
    PlaceCartridgeA();
    int maxDepth = 0;
    backend.onPump = [&] {
        maxDepth = std::max(maxDepth, FrameLoop_Depth());
        // While the loops unwind the depth falls below 6 again; without this return the hook would
        // start new runs and undo the stop.
        if (StopRequest) return;
        if (FrameLoop_Depth() < 6) {
            Menu_Emu_Reset_Click();
        } else {
            Menu_Emu_Pause_Click();
        }
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(maxDepth, 6);
    EXPECT_EQ(CPU_Memory[0x20], 5 + 1); // the first run and five resets
    EXPECT_EQ(FrameLoop_Depth(), 0);
    EXPECT_TRUE(Emu.Menu_Emu_Pause.Checked());
    EXPECT_EQ(Icon(), "imgpause");
}

// Commands that several events in one pump start: the later start runs first.
TEST_F(CommandsTest, StartsQueuedInOnePumpShareARecordAndAllEnd) {
    Emu_Load();
    PlaceCartridgeA();
    int maxRecords = 0;
    int pumpsSeen = 0;
    backend.onPump = [&] {
        maxRecords = std::max(maxRecords, FrameLoop_StoredRecords());
        // The first pump queues 100 resets, which with the original run make 101 nested loops.
        // Pause is queued once all have begun, and the stored records must stay at 3 or fewer
        // however deep the nesting goes.
        if (++pumpsSeen == 1)
            for (int i = 0; i < 100; ++i)
                backend.queue.push_back(Menu_Emu_Reset_Click);
        else if (!StopRequest && FrameLoop_Depth() == 101)
            backend.queue.push_back(Menu_Emu_Pause_Click);
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(FrameLoop_Depth(), 0);
    EXPECT_LE(maxRecords, 3);
    EXPECT_FALSE(EmuRunning);
}

// The simulated program end is an exception thrown out of the pump, through the running loop, to
// the test. No band may finish after it and the depth must be back at 0, since the second command
// is tried in the same process.
TEST_F(CommandsTest, QuitAndClosingTheWindowEndTheProgramAtOnceAlsoWhileRunning) {
    for (auto end : {Menu_File_Exit_Click, Emu_QueryUnload}) {
        SCOPED_TRACE(end == Menu_File_Exit_Click ? "Quit" : "QueryUnload");
        Emu_Load();
        PlaceCartridgeA();
        int bandsAfter = 0;
        bool ended = false;
        BandHook() = [&](int) {
            if (ended) ++bandsAfter;
        };
        backend.onPump = [&] {
            if (backend.pumps == 3) {
                ended = true;
                end();
            }
        };
        EXPECT_THROW(Menu_Emu_Start_Click(), ProgramEnded);
        EXPECT_EQ(bandsAfter, 0) << "the band must not finish";
        EXPECT_EQ(FrameLoop_Depth(), 0);
        // Sets the count back so that the next command's run reaches its third pump again.
        backend.pumps = 0;
        EXPECT_THROW(end(), ProgramEnded) << "idle";
    }
}

TEST_F(CommandsTest, HelpOpensTheReadMeBesideTheProgramAndKeysAndAboutAreModal) {
    Emu_Load();
    Emu.menu_help_disabled.Click();
    EXPECT_EQ(backend.opened, (std::vector<std::string>{dir + "/readme.txt"}));
    EXPECT_TRUE(backend.messages.empty());

    std::vector<Window*> modals;
    backend.onModal = [&](Window& w) {
        modals.push_back(&w);
        w.Visible = false;
    };
    Emu.Menu_Help_Keys.Click();
    Emu.Menu_Help_About.Click();
    EXPECT_EQ(modals, (std::vector<Window*>{&Teclas, &AcercaDe}));
}

TEST_F(CommandsTest, HelpThatNoViewerCanShowSaysSoAndNamesTheFile) {
    Emu_Load();
    backend.viewerFails = true;
    Emu.menu_help_disabled.Click();
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].text,
              "No viewer could be started for the help file:\n" + dir + "/readme.txt");
    // This caption has no trailing space, unlike the one shown when Start finds no cartridge.
    EXPECT_EQ(backend.messages[0].caption, "Quillaro");
    EXPECT_EQ(backend.messages[0].icon, MsgIcon::Exclamation);
}

// Every entry a user can choose reaches its command; the ones without a
// command have no handler, and the Debugger entry stays disabled.
TEST_F(CommandsTest, MenuEntriesCarryTheirCommands) {
    // The handlers are checked before Emu_Load, so they must be attached without it; the enabled
    // states are checked after it.
    for (MenuEntry* e : {&Emu.Menu_File_Open, &Emu.Menu_Free, &Emu.Menu_File_Exit,
                         &Emu.Menu_Emu_Start, &Emu.Menu_Emu_Pause, &Emu.Menu_Emu_Reset,
                         &Emu.Menu_Emu_Debugg, &Emu.Menu_Video_DobleBuff, &Emu.Menu_Video_Mask,
                         &Emu.Menu_Video_Modo2X, &Emu.Menu_Video_Dirty, &Emu.Menu_Video_RealSpeed,
                         &Emu.Menu_Video_SizeOriginal, &Emu.Menu_Video_Size2,
                         &Emu.Menu_Video_Size3, &Emu.Menu_Video_Size4,
                         &Emu.Menu_Video_FullScreen, &Emu.Menu_Video_FillScreen,
                         &Emu.Menu_Video_TVAspect, &Emu.menu_help_disabled, &Emu.Menu_Help_Keys, &Emu.Menu_Help_About})
        EXPECT_TRUE(e->Click) << e->Caption();
    for (MenuEntry* e : {&Emu.menuEnviar, &Emu.menu_traco2, &Emu.Menu_File, &Emu.Menu_Emu,
                         &Emu.Menu_Video, &Emu.menu_help, &Emu.menu_pal_select,
                         &Emu.Menu_Video_Size})
        EXPECT_FALSE(e->Click) << e->Caption();
    Emu_Load();
    EXPECT_FALSE(Emu.Menu_Emu_Debugg.Enabled());
    EXPECT_FALSE(Emu.menuEnviar.Enabled());

    Emu.PaletteEntry(4)->Click();
    EXPECT_TRUE(Emu.menu_pal4.Checked());
    EXPECT_EQ(Emu.lblpal.Caption(), " Red");
}

// ---- A cartridge chosen outside the browser: the command line, a drop ----------

TEST_F(CommandsTest, OpenFileLoadsAndStartsAsTheBrowserWould) {
    // From idle, Emu_OpenFile returns only when its run has ended, so the band hook pauses at the
    // third band. The name and folder are then expected in upper case, while ROM_OpenPath and the
    // remembered folder keep the real spelling, with the "." and ".." steps removed.
    Emu_Load();
    const std::string path = WriteCartridgeB();
    int bands = 0;
    BandHook() = [&](int) {
        if (++bands == 3) Menu_Emu_Pause_Click();
    };
    // Given as the command line may give it, not in its normal form.
    Emu_OpenFile(dir + "/./sub/../good.nes");
    EXPECT_EQ(bands, 3);
    EXPECT_EQ(CPU_Memory[0x21], 1); // it ran from its reset vector
    EXPECT_TRUE(RomReady);
    EXPECT_EQ(ROM_FileName, "GOOD.NES");
    EXPECT_EQ(ROM_Folder, UpperCase(dir) + "/");
    EXPECT_EQ(ROM_OpenPath, path);
    EXPECT_EQ(Ini_Read("General", "lastdir"), dir);
    EXPECT_EQ(OpenROM.Tag, "SI");
    EXPECT_TRUE(OpenROM.Info_Valido.Value());
    EXPECT_EQ(Icon(), "imgpause");
    EXPECT_TRUE(backend.messages.empty());
}

TEST_F(CommandsTest, OpenFileWhileRunningPausesAndRunsTheNewCartridge) {
    Emu_Load();
    PlaceCartridgeA();
    const std::string path = WriteCartridgeB();
    int bands = 0;
    BandHook() = [&](int) {
        ++bands;
        // Queued rather than called here, so the file is opened from a pump like a user event and
        // not from within the band hook.
        if (bands == 2) backend.queue.push_back([path] { Emu_OpenFile(path); });
        if (bands == 6) Menu_Emu_Pause_Click();
    };
    Menu_Emu_Start_Click();
    EXPECT_EQ(CPU_Memory[0x20], 1);
    EXPECT_EQ(CPU_Memory[0x21], 1);
    EXPECT_EQ(FrameLoop_Depth(), 0);
    EXPECT_TRUE(backend.messages.empty());
}

TEST_F(CommandsTest, OpenFileOfABadOrMissingFileShowsTheLoadersBoxes) {
    std::ofstream(dir + "/notes.nes") << "not a cartridge";
    // Messages and RomReady are cleared for each name, so boxes 0 and 1 belong to this file: first
    // the loader's, then the one Start shows when no cartridge is ready.
    for (const char* name : {"notes.nes", "missing.nes"}) {
        SCOPED_TRACE(name);
        backend.messages.clear();
        RomReady = kFalse;
        Emu_Load();
        Emu_OpenFile(dir + "/" + name);
        ASSERT_EQ(backend.messages.size(), 2u);
        EXPECT_EQ(backend.messages[0].text,
                  "Error Opening (" + UpperCase(name) + "), please check this file!.");
        EXPECT_EQ(backend.messages[0].caption, "Sorry");
        EXPECT_EQ(backend.messages[1].text, "An Error Ocured while trying to process this ROM");
        // The program stays, with no cartridge; the folder is remembered.
        EXPECT_FALSE(RomReady);
        EXPECT_FALSE(EmuRunning);
        EXPECT_EQ(Icon(), "imgload");
        EXPECT_EQ(Ini_Read("General", "lastdir"), dir);
    }
}

// The arguments come without the program name. An empty file also stands for hasFile being false.
struct Arguments {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::string file;
    std::string error;
};

TEST(CommandLineTest, ArgumentsGiveTheirAction) {
    using A = CommandLine::Action;
    // The file is kept even when the action is not Run: a later --version wins but leaves
    // game.nes, and a second cartridge is refused with the first one kept. After "--" a leading
    // dash is part of a name, and a lone "-" is a name too. -platform, --display and -style take
    // the next argument as their value, so "offscreen" is not mistaken for a cartridge, while
    // -reverse and -sync take none.
    const Arguments cases[] = {
        {{}, A::Run, "", ""},
        {{"game.nes"}, A::Run, "game.nes", ""},
        {{"Some Game.NES"}, A::Run, "Some Game.NES", ""},
        {{"--help"}, A::Help, "", ""},
        {{"-h"}, A::Help, "", ""},
        {{"--version"}, A::Version, "", ""},
        {{"game.nes", "--version"}, A::Version, "game.nes", ""},
        {{"--frames"}, A::Refused, "", "unknown option --frames"},
        {{"-x", "game.nes"}, A::Refused, "", "unknown option -x"},
        {{"a.nes", "b.nes"}, A::Refused, "a.nes", "one cartridge at a time (a.nes, b.nes)"},
        {{"--", "-odd.nes"}, A::Run, "-odd.nes", ""},
        {{"-"}, A::Run, "-", ""},
        // The window system's own options are Qt's to read.
        {{"-platform", "offscreen", "game.nes"}, A::Run, "game.nes", ""},
        {{"--display", ":1", "-reverse"}, A::Run, "", ""},
        {{"-style", "fusion", "-sync", "--help"}, A::Help, "", ""},
    };
    for (const Arguments& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.hasFile, !c.file.empty());
        EXPECT_EQ(line.error, c.error);
    }
}

} // namespace
