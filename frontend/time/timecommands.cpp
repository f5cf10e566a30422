/*
 * Runs the rewind and movie commands and keeps their menu entries and the movie label in step with
 * the movie session. Record and play ask for a file, install Ended as the session's callback,
 * clear the rewind frames and start the session, in that order. Ended then writes a recording to
 * the path remembered at the start, or just reports how a playback ended. Meanwhile a timer that
 * renews itself updates the label until the session is off. The commands share one TimeCommands
 * record.
 */
#include "frontend/time/timecommands.h"

#include <charconv>
#include <string>

#include "cartridge/mapping.h"
#include "frontend/loadrom.h"
#include "frontend/mainwindow_layout.h"
#include "frontend/run_flags.h"
#include "frontend/time/movie.h"
#include "frontend/time/moviesession.h"
#include "frontend/time/rewind.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/note.h"
#include "platform/file.h"
#include "platform/system.h"

namespace {

constexpr int kStatusMilliseconds = 250;

struct TimeCommands {
    bool cartridge = false;   // the cartridge's entries are enabled
    // Stays set from Record Movie until WriteRecording takes it; Ended tells a recording from a
    // playback by whether it is empty.
    std::string recordingTo;  // the file a recording is written to at its end
    bool refreshing = false;  // a status refresh is waiting
    uint64_t generation = 0;  // of the refresh timers
};
TimeCommands timeCommands;

void SetEnabled(MenuEntry& e, bool enabled) {
    if (e.Enabled() != enabled) e.SetEnabled(enabled);
}

void UpdateEntries() {
    const TimeCommands& t = timeCommands;
    const MovieMode mode = MovieSession_Mode();
    SetEnabled(Emu.Menu_Emu_Rewind, t.cartridge && Rewind_Minutes() > 0);
    // Stays enabled without a cartridge while a movie runs, as the stop entry does.
    SetEnabled(Emu.Menu_Emu_Movie, t.cartridge || mode != MovieMode::Off);
    SetEnabled(Emu.Menu_Emu_RecordMovie, t.cartridge && mode == MovieMode::Off);
    SetEnabled(Emu.Menu_Emu_PlayMovie, t.cartridge && mode == MovieMode::Off);
    SetEnabled(Emu.Menu_Emu_StopMovie, mode != MovieMode::Off);
}

std::string StatusText() {
    switch (MovieSession_Mode()) {
    case MovieMode::Recording: return "REC " + std::to_string(MovieSession_Frame());
    case MovieMode::Playing:
        return "PLAY " + std::to_string(MovieSession_Frame()) + " / " +
               std::to_string(MovieSession_Length());
    case MovieMode::Off: break;
    }
    return {};
}

void ShowStatus() {
    const std::string text = StatusText();
    Label& l = Emu.lblmovie;
    const bool full = Emu.ScreenMode.FullScreen();
    if (l.Caption() != text) l.SetCaption(text);
    // The caption is kept current even when hidden, so the first refresh after leaving full screen
    // shows the right text.
    const bool visible = !text.empty() && !full;
    if (l.Visible() != visible) l.SetVisible(visible);
    // In full screen the status line is not there: the note says it.
    if (full && !text.empty()) Note_Show(text);
}

// Four times a second while a movie runs; nothing per frame.
void Refresh(uint64_t generation) {
    TimeCommands& t = timeCommands;
    if (generation != t.generation) return;
    t.refreshing = false;
    ShowStatus();
    // Tested after ShowStatus, so the first tick after a movie's end still clears the label. The
    // chain then stops with refreshing false, which lets StartRefreshing begin a new one.
    if (MovieSession_Mode() == MovieMode::Off) return;
    t.refreshing = true;
    CurrentBackend().CallAfter(kStatusMilliseconds, [g = t.generation] { Refresh(g); });
}

void StartRefreshing() {
    TimeCommands& t = timeCommands;
    ShowStatus();
    // A movie started within 250 ms of the last one's end finds the old timer still waiting and
    // uses it; a second would refresh twice as often.
    if (t.refreshing) return;
    t.refreshing = true;
    CurrentBackend().CallAfter(kStatusMilliseconds, [g = t.generation] { Refresh(g); });
}

void WriteRecording(const char* done) {
    TimeCommands& t = timeCommands;
    const std::string path = t.recordingTo;
    // Cleared before the write, so that even after a failed write the next end is not taken for a
    // recording's.
    t.recordingTo.clear();
    if (path.empty()) return;
    std::string error;
    if (!Movie_WriteFile(path, MovieSession_Recorded(), error)) {
        MsgBox("The movie could not be saved: " + error + ".", kAppTitle, MsgIcon::Exclamation);
        return;
    }
    Note_Show(done);
}

void Ended(MovieEnd why) {
    const bool recording = !timeCommands.recordingTo.empty();
    switch (why) {
    case MovieEnd::Stopped:
        if (recording) {
            WriteRecording("Movie saved");
        } else {
            Note_Show("Movie stopped");
        }
        break;
    case MovieEnd::Finished: Note_Show("Movie ended"); break;
    case MovieEnd::Desync:
        MsgBox("Desync at frame " + std::to_string(MovieSession_DesyncFrame()) +
                   ": the machine differs from the recording.\nThe movie has stopped; the game "
                   "goes on from there.",
               kAppTitle, MsgIcon::Exclamation);
        break;
    case MovieEnd::Interrupted:
        if (recording) {
            WriteRecording("Movie ended and saved");
        } else {
            Note_Show("Movie stopped");
        }
        break;
    }
    // The timer updates only the label, so the entries would stay out of date without this.
    ShowStatus();
    UpdateEntries();
}

std::string SuggestedName() {
    std::string name = ROM_LoadedName;
    // "DEMO.v2.bin" becomes "DEMO.v2"; a name whose only dot comes first, such as ".bin", is kept
    // whole.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty()) name = "movie";
    const std::string folder = Movie_Folder();
    return (folder.empty() ? "" : folder + "/") + name + ".movie";
}

} // namespace

std::string Movie_Folder() {
    std::string folder = SaveState_Folder();
    const std::string states = "/states";
    // An empty folder stops here; the subtraction below would wrap around. The cut relies on
    // SaveState_Folder ending in "/states", so both must change together.
    if (folder.size() < states.size()) return {};
    folder.resize(folder.size() - states.size());
    return folder + "/movies";
}

int TimeCommands_RewindMinutes(const std::string& setting) {
    int minutes = 0;
    const char* first = setting.data();
    const char* last = first + setting.size();
    const auto [end, ec] = std::from_chars(first, last, minutes);
    // The whole text must be a number from 0 to 1440: "30" gives 30, while "30m", " 30", "1441"
    // and a number too big for an int give the default.
    if (setting.empty() || ec != std::errc() || end != last || minutes < 0 || minutes > 1440)
        return kRewindDefaultMinutes;
    return minutes;
}

void TimeCommands_EnableEntries(bool enabled) {
    timeCommands.cartridge = enabled;
    if (!enabled) {
        // Free ROM: the cartridge's machine is gone from the screen.
        Rewind_Hold(false);
    }
    UpdateEntries();
}

void Menu_Emu_Rewind_Click() {
    if (!Emu.Menu_Emu_Rewind.Enabled()) return;
    Rewind_Back(kRewindClickFrames);
}

void Menu_Emu_RecordMovie_Click() {
    if (!RomReady || MovieSession_Mode() != MovieMode::Off) return;
    const std::string folder = Movie_Folder();
    if (!folder.empty()) File_MakeFolders(folder);
    const std::string path =
        CurrentBackend().AskFileName(true, "Record Movie", SuggestedName(), "Movies (*.movie)");
    if (path.empty()) return;
    MovieSession_Ended = Ended;
    // Set before the session starts, so that Ended finds the path whenever the recording ends.
    timeCommands.recordingTo = path;
    // The kept frames before the movie are not the movie's.
    Rewind_Clear();
    MovieSession_Record(false);
    Note_Show("Recording a movie");
    // Must follow the session's start: until then the mode is off and the label would be empty.
    StartRefreshing();
    UpdateEntries();
}

void Menu_Emu_PlayMovie_Click() {
    if (!RomReady || MovieSession_Mode() != MovieMode::Off) return;
    const std::string path =
        CurrentBackend().AskFileName(false, "Play Movie", SuggestedName(), "Movies (*.movie)");
    if (path.empty()) return;
    Movie movie;
    std::string error;
    // Read before anything changes, so a refused file leaves the rewind frames and the session
    // alone.
    if (!Movie_ReadFile(path, ROM_PlacedChecksum, movie, error)) {
        MsgBox("The movie was not played: " + error + ".\nThe game is left as it was.", kAppTitle,
               MsgIcon::Exclamation);
        return;
    }
    MovieSession_Ended = Ended;
    Rewind_Clear();
    MovieSession_Play(movie);
    if (MovieSession_Mode() == MovieMode::Playing) Note_Show("Playing a movie");
    StartRefreshing();
    UpdateEntries();
}

void Menu_Emu_StopMovie_Click() {
    if (MovieSession_Mode() == MovieMode::Off) return;
    // While the game runs, at the end of this frame (Ended writes the file).
    MovieSession_Ended = Ended;
    // recordingTo is left set here, since Ended still needs it to write the file.
    MovieSession_StopAtFrameEnd();
}
