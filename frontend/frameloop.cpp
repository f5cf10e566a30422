// The frame loop and its nesting.
//
// Commands run inside PumpEvents, and some of them enter the loop again
// while it runs (Reset always, Pause when it resumes, Load ROM through
// Start, a palette command through Reset). A loop entered that way must not
// run on the C++ stack of the command that entered it, or a user choosing
// Reset again and again would overflow it. So the loop is a driver over an
// explicit stack of small loop records instead:
//
// - Emu_FrameLoop() called while no loop runs becomes the driver: it pushes a
//   record and runs the top record until the stack is empty.
// - Called while the driver runs (from a command inside one of the loop's
//   event pumps, or inside a command's own pumps or modal windows), it does
//   the entry steps at once, pushes a record and returns to its command. When
//   the pump or call that ran the command returns to the loop, the running
//   record saves the step it was interrupted at and the driver runs the new
//   top record. When that one ends, it is popped and the record below goes on
//   exactly where it was: the rest of its band, then its own stop test.
// - A start inside CPU_Run (the tile-cache rebuild pumps events inside
//   NES_Write) adds kNestBias to CPU_Cycles, which ends CPU_Run after the
//   current instruction at its next budget test. The result, corrected by
//   the bias, is what that run still had to go: if it is 0 or more, the rest
//   of the band is run later with CPU_Run(rest), which runs the same
//   instructions and leaves the same carry as one uninterrupted call would.
// - Consecutive identical records are held once with a count, so thousands
//   of identical nested starts take constant memory.
//
// Real speed (frontend/pacer.h) is asked after every frame's end; its state
// lies outside the records, which only call it. Its wait runs window events
// as a pump does, so a start made there interrupts the record as a start in
// a pump does, and a Pause there ends the wait at once.
//
// What a user can tell from the nesting being deferred: every event that the
// same pump runs after a nested start runs before the new loop's first band,
// where a loop nested on the C++ stack would have run its first band first
// and seen those events in its own first pump. Two starts in one pump run
// the later one first. A command that enters the loop returns before the run
// it started; so only commands whose last step is entering the loop enter
// it, and the Load ROM command stops repeating its pump once a start is
// pending (EmuRunning is then True although no loop has run yet). Its Pause
// step then pauses that pending run, which ends after its first band, where
// a run nested on the C++ stack would have gone on inside Load ROM's pump
// until the user paused it.
#include "frontend/frameloop.h"

#include <cstdint>
#include <vector>

#include "cpu/cpu.h"
#include "frontend/debugger.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/pacer.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "platform/system.h"
#include "ppu/io.h"
#include "ppu/render.h"

uint64_t FrameLoop_FramesEnded = 0;

namespace {

// Added to CPU_Cycles to end an interrupted CPU_Run. A run never counts more
// than about 1300 cycles (a band, one instruction over, one sprite DMA), so
// the biased count stays well inside int16.
constexpr int16_t kNestBias = 16384;

// Where a record goes on when it runs next.
enum class Step : uint8_t {
    Begin,         // entered; its first band has not begun
    BandStart,     // a band begins: normal or debug run
    CpuRun,        // normal run: CPU_Run(Remaining), the rest of the band
    BandPump,      // the band's PumpEvents
    ScanAdvance,   // scan line + 8: vertical blank, NMI, the frame's end and its picture
    BetweenFrames, // after the advance to scan line 0: the between-frames hook
    BandTail,      // the sprite-0 flag, the play icon and the stop test
    DebugShow,     // debug run, before an instruction: the display
    DebugWait,     // the wait: one pass of its switch
    DebugWaitTest, // the wait: its repeat test
    DebugCpuRun,   // CPU_Run(Remaining) for the instruction
    DebugBudget,   // the band's repeat test
    Running,       // marks the stack slot of the record that runs, whose state is elsewhere
};

struct LoopRecord {
    int16_t ScanLine = 0;
    int16_t FrameCount = 0;
    int16_t CycleCarry = 0;
    int16_t Remaining = 0; // target of the CPU_Run of CpuRun and DebugCpuRun
    Step At = Step::Begin;
    DebugState Debug;
    bool operator==(const LoopRecord&) const = default;
};

struct StackEntry {
    LoopRecord Record;
    uint32_t Count;
};

std::vector<StackEntry> records;
bool driving = false;
bool startedDuringRun = false; // a record was pushed since the running one last resumed
bool inCpuRun = false;
bool cpuRunBiased = false;
int depth = 0;
void (*bandObserver)(int) = nullptr;
void (*betweenFramesHook)() = nullptr;
void (*timeHook)(TimePoint) = nullptr;
// The record that runs, while RunRecord runs it, and whether it stands
// between frames.
LoopRecord* runningRecord = nullptr;
bool betweenFrames = false;

void Push(const LoopRecord& record) {
    if (records.capacity() == 0) records.reserve(16);
    if (!records.empty() && records.back().Record == record) {
        ++records.back().Count;
    } else {
        records.push_back({record, 1});
    }
    ++depth;
}

// The entry: menus, load icon and run flags, then the fresh record (line 0,
// counters and debug state empty), the display set-up and the debugger window.
void EntrySteps() {
    Emu.Menu_Emu_Start.SetEnabled(false);
    Emu.Menu_Emu_Reset.SetEnabled(true);
    Emu.Menu_Emu_Pause.SetEnabled(true);
    Emu.Menu_Emu_Pause.SetChecked(false);
    ShowStatusIcon(Emu.imgload);
    StopRequest = kFalse;
    EmuRunning = kTrue;
    Push(LoopRecord{});
    Emu_SetupDisplay();
    if (DebugOn) CurrentBackend().Show(Debugger);
    // Real speed counts its frames from the one a run starts or resumes at.
    if (RealSpeed) FramePacer().Restart();
}

// A real-speed wait ends early when the band must go on at once: a Pause
// (the loop ends at the end of this band), a start to run first, real speed
// turned off, or fast-forward held.
bool PaceCancelled() {
    return StopRequest || startedDuringRun || !RealSpeed || FastForward;
}

// CPU_Run(target) with the bias undone. False when a nested start cut the run
// short with cycles left; `left` is then the target for the rest of it.
bool RunCpu(int16_t target, int16_t& left) {
    inCpuRun = true;
    cpuRunBiased = false;
    int16_t result = CPU_Run(target);
    inCpuRun = false;
    if (cpuRunBiased) {
        cpuRunBiased = false;
        result = static_cast<int16_t>(result + kNestBias);
        left = result;
        return result < 0;
    }
    left = result;
    return true;
}

enum class Outcome { Ended, Interrupted };

bool HooksSet() {
    return betweenFramesHook || timeHook;
}

// True when a hook started a loop, which then runs first.
bool RunBetweenFramesHook(TimePoint point) {
    betweenFrames = true;
    if (timeHook) timeHook(point);
    if (betweenFramesHook && !startedDuringRun) betweenFramesHook();
    betweenFrames = false;
    return startedDuringRun;
}

// The machine's part of a band's end, shared by the loop and the quiet
// frames of FrameLoop_RunQuietFrame.
void VBlankBegins() {
    // Vertical blank begins; the sprite-0 flag is kept, bits 0 to 5 cleared.
    PPU_Status = static_cast<uint8_t>((PPU_Status & kStatusSprite0) | kStatusVBlank);
    if (PPU_Ctrl1 & kCtrl1Nmi) CPU_NMI();
}

// Scan line 8: vertical blank ends and, on a shown frame, the picture is
// drawn. True when it was.
bool FrameEnds(int16_t& frameCount) {
    PPU_Status = static_cast<uint8_t>(PPU_Status & ~kStatusVBlank);
    frameCount = static_cast<int16_t>(frameCount + 1);
    // FrameSkip 0, 1 or below shows every frame.
    if (frameCount < FrameSkip) return false;
    frameCount = 0;
    Render_Background();
    Render_Sprites();
    Emu_FrameCopy();
    return true;
}

void BandEnds(int16_t scanLine) {
    if (scanLine == 248 && SPR_RAM[0] != 0) PPU_Status |= kStatusSprite0;
}

// Runs a record from its step until it ends or a nested start is pending.
Outcome RunRecord(LoopRecord& r) {
    for (;;) {
        switch (r.At) {
        case Step::Begin:
            r.At = Step::BandStart;
            if (HooksSet() && RunBetweenFramesHook(TimePoint::LoopBegins))
                return Outcome::Interrupted;
            break;

        case Step::BandStart:
            // DebugOn is tested as the band begins.
            if (DebugOn) {
                r.Debug.DebugBudget += CyclesPerLine * 8;
                r.At = Step::DebugShow;
            } else {
                r.Remaining = static_cast<int16_t>(r.CycleCarry + CyclesPerLine * 8);
                r.At = Step::CpuRun;
            }
            break;

        case Step::CpuRun: {
            int16_t left;
            if (!RunCpu(r.Remaining, left)) {
                r.Remaining = left;
                return Outcome::Interrupted;
            }
            r.CycleCarry = left;
            r.At = Step::BandPump;
            if (startedDuringRun) return Outcome::Interrupted;
            break;
        }

        case Step::BandPump:
            r.At = Step::ScanAdvance;
            PumpBandEvents();
            if (startedDuringRun) return Outcome::Interrupted;
            break;

        case Step::ScanAdvance:
            r.ScanLine = static_cast<int16_t>(r.ScanLine + 8);
            if (r.ScanLine == 256) r.ScanLine = 0;
            if (bandObserver) {
                betweenFrames = r.ScanLine == 0;
                bandObserver(r.ScanLine);
                betweenFrames = false;
            }
            if (r.ScanLine == 232) VBlankBegins();
            r.At = r.ScanLine == 0 ? Step::BetweenFrames : Step::BandTail;
            if (r.ScanLine == 8) {
                ++FrameLoop_FramesEnded;
                if (FrameEnds(r.FrameCount)) {
                    if (DebugCommand == kDebugRun) Debug_RunFormRefresh(r.Debug);
                    PumpEvents();
                    if (startedDuringRun) return Outcome::Interrupted;
                }
                // After the frame, shown or not, real speed waits for its
                // time; the window's events run during the wait. Tab held
                // skips the wait.
                if (RealSpeed && !FastForward) {
                    FramePacer().FrameDone(PaceCancelled);
                    if (startedDuringRun) return Outcome::Interrupted;
                }
            }
            break;

        case Step::BetweenFrames:
            r.At = Step::BandTail;
            if (HooksSet() && RunBetweenFramesHook(TimePoint::FrameEnded))
                return Outcome::Interrupted;
            break;

        case Step::BandTail:
            BandEnds(r.ScanLine);
            // StopRequest is read only here, at the end of a band.
            if (!StopRequest) ShowStatusIcon(Emu.imgplay);
            if (StopRequest) {
                EmuRunning = kFalse;
                return Outcome::Ended;
            }
            r.At = Step::BandStart;
            break;

        case Step::DebugShow:
            if (DebugCommand != kDebugRun) Debug_ShowStep(r.Debug);
            r.At = Step::DebugWait;
            break;

        case Step::DebugWait:
            r.At = Step::DebugWaitTest;
            switch (DebugCommand) {
            case kDebugWait:
                WaitEvents();
                if (startedDuringRun) return Outcome::Interrupted;
                break;
            case kDebugStep: DebugCommand = kDebugWait; break;
            case kDebugClose: Debug_SwitchOff(); break;
            default: break;
            }
            break;

        case Step::DebugWaitTest:
            if (DebugCommand != kDebugWait) {
                r.Remaining = 1;
                r.At = Step::DebugCpuRun;
            } else {
                r.At = Step::DebugWait;
            }
            break;

        case Step::DebugCpuRun: {
            int16_t left;
            if (!RunCpu(r.Remaining, left)) {
                r.Remaining = left;
                return Outcome::Interrupted;
            }
            // Takes the instruction's cycles off the budget.
            r.Debug.DebugBudget += left - 1;
            r.At = Step::DebugBudget;
            if (startedDuringRun) return Outcome::Interrupted;
            break;
        }

        case Step::DebugBudget:
            // The remainder (0 or below) is carried into the next debug band.
            r.At = r.Debug.DebugBudget <= 0 ? Step::BandPump : Step::DebugShow;
            break;

        case Step::Running: return Outcome::Ended; // never stored in a running record
        }
    }
}

void Drive() {
    driving = true;
    // Also when the program ends by an exception thrown from a test's end
    // hook: nothing of this run may be left for the next one.
    struct Reset {
        ~Reset() {
            records.clear();
            depth = 0;
            driving = false;
            startedDuringRun = false;
            inCpuRun = false;
            cpuRunBiased = false;
            runningRecord = nullptr;
            betweenFrames = false;
        }
    } reset;

    while (!records.empty()) {
        // The top instance of a shared record runs as a copy of its own.
        StackEntry& top = records.back();
        if (top.Count > 1) {
            --top.Count;
            LoopRecord copy = top.Record;
            records.push_back({copy, 1});
        }
        const size_t running = records.size() - 1;
        LoopRecord current = records[running].Record;
        // A stale copy in the slot could pass for a record pushed meanwhile.
        records[running].Record.At = Step::Running;
        startedDuringRun = false;

        runningRecord = &current;
        const Outcome outcome = RunRecord(current);
        runningRecord = nullptr;
        if (outcome == Outcome::Ended) {
            // Nothing was pushed since it last resumed, so it is the top.
            records.pop_back();
            --depth;
            continue;
        }
        // Suspended below the records pushed while it ran; it joins the record
        // under it when the two are alike.
        records[running].Record = current;
        if (running > 0 && records[running - 1].Record == current) {
            ++records[running - 1].Count;
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(running));
        }
    }
}

} // namespace

void Emu_FrameLoop() {
    EntrySteps();
    if (driving) {
        startedDuringRun = true;
        if (inCpuRun && !cpuRunBiased) {
            CPU_Cycles = static_cast<int16_t>(CPU_Cycles + kNestBias);
            cpuRunBiased = true;
        }
        return;
    }
    Drive();
    // The machine has stopped: what waited for the end of a frame is done
    // now, on the stopped machine.
    if (betweenFramesHook) betweenFramesHook();
}

void FrameLoop_SetBandObserver(void (*observer)(int scanLine)) {
    bandObserver = observer;
}

int FrameLoop_Depth() {
    return depth;
}

bool FrameLoop_StartPending() {
    return driving && startedDuringRun;
}

int FrameLoop_StoredRecords() {
    return static_cast<int>(records.size());
}

void FrameLoop_SetBetweenFramesHook(void (*hook)()) {
    betweenFramesHook = hook;
}

void FrameLoop_SetTimeHook(void (*hook)(TimePoint)) {
    timeHook = hook;
}

bool FrameLoop_BetweenFrames() {
    return runningRecord != nullptr && betweenFrames;
}

FramePosition FrameLoop_Position() {
    if (!FrameLoop_BetweenFrames()) return {};
    return {runningRecord->FrameCount, runningRecord->CycleCarry, runningRecord->Debug.DebugBudget};
}

void FrameLoop_SetPosition(const FramePosition& position) {
    if (!FrameLoop_BetweenFrames()) return;
    runningRecord->FrameCount = position.FrameCount;
    runningRecord->CycleCarry = position.CycleCarry;
    runningRecord->Debug.DebugBudget = position.DebugBudget;
}

void FrameLoop_RunQuietFrame(FramePosition& position) {
    int16_t scanLine = 0;
    int16_t carry = position.CycleCarry;
    do {
        carry = CPU_Run(static_cast<int16_t>(carry + CyclesPerLine * 8));
        scanLine = static_cast<int16_t>(scanLine + 8);
        if (scanLine == 256) scanLine = 0;
        if (scanLine == 232) VBlankBegins();
        if (scanLine == 8) FrameEnds(position.FrameCount);
        BandEnds(scanLine);
    } while (scanLine != 0);
    position.CycleCarry = carry;
}
